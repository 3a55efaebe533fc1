// The application's one window, showing the web application.
#pragma once

#include "shell/core/app.hpp"
#include "shell/core/result.hpp"
#include "shell/core/window_handle.hpp"

namespace brivane {

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr char kDesktopFlagScript[] = "window.__BRIVANE_DESKTOP__=true;";

// The window as it is built; the start address is parsed from `start_address`, and
// a text that does not parse ends the process.
shell::WindowDescription main_window_description(shell::App& app);

// Main thread, once. The window is shown and has started loading the web
// application.
shell::Result<shell::WindowHandle> create_main_window(shell::App& app);

}  // namespace brivane
