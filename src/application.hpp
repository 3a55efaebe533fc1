// Assembly of the application and its setup hook.
#pragma once

#include "shell/core/app.hpp"
#include "shell/core/builder.hpp"
#include "shell/core/result.hpp"

namespace brivane {

// Main thread. Builds the application on the shell and runs its event loop; the
// process ends with the loop's exit status.
[[noreturn]] void run_application();

// The application's plug-ins, its setup hook and the default menu.
shell::AppBuilder application_builder();

// The setup hook: the main window, the sign-in receiver, the deep-link intake.
shell::Result<void> setup_application(shell::App& app);

}  // namespace brivane
