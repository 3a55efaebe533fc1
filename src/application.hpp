// Assembly of the application and its setup hook.
#pragma once

#include "shell/core/app.hpp"
#include "shell/core/result.hpp"

namespace brivane {

// Main thread. Builds the application on the shell and runs its event loop; the
// process ends with the loop's exit status.
[[noreturn]] void run_application();

// The setup hook: the main window, the sign-in receiver, the deep-link intake.
shell::Result<void> setup_application(shell::App& app);

}  // namespace brivane
