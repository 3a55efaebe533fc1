// Assembles an application: plug-ins, the setup hook, the default-menu switch.
#pragma once

#include <memory>

#include "shell/core/app.hpp"
#include "shell/core/context.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"

namespace shell {

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.add(std::move(plugin));
    return *this;
  }
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  AppBuilder& enable_default_menu(bool on) {
    default_menu_ = on;
    return *this;
  }

  const PluginList& plugins() const { return plugins_; }
  PluginList take_plugins() { return std::move(plugins_); }
  const SetupHook& setup_hook() const { return setup_; }
  bool default_menu_enabled() const { return default_menu_; }

 private:
  PluginList plugins_;
  SetupHook setup_;
  bool default_menu_ = true;
};

// Builds the application on the platform backend and runs its event loop on the
// calling (main) thread. Returns the loop's exit status, or the error that kept the
// application from being built. A setup hook that fails ends the process with
// "Failed to setup app: " and its message.
Result<int> run(AppBuilder builder, Context context);

}  // namespace shell

namespace shell {

// Runs the setup hook; a hook that fails ends the process with
// "Failed to setup app: " and the error's text.
void run_setup_hook(const SetupHook& hook, App& app);

}  // namespace shell
