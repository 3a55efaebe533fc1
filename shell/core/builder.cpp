/*
 * Runs the setup hook when one is set; an empty one counts as success.
 */
#include "shell/core/builder.hpp"

#include "shell/core/fatal.hpp"

namespace shell {

void run_setup_hook(const SetupHook& hook, App& app) {
  if (!hook) return;
  if (auto ok = hook(app); !ok) fatal("Failed to setup app: " + ok.error().message);
}

}  // namespace shell
