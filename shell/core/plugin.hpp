// Plug-ins extend the shell: they are initialised when the application is built,
// may add scripts to every page, and may offer page commands of their own group
// ("plugin:<name>|<operation>", see shell/core/commands.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/page_channel.hpp"
#include "shell/core/permissions.hpp"
#include "shell/core/result.hpp"

namespace shell {

class App;
class CommandTable;

// Who is asking, as the bridge established it.
struct Caller {
  std::string window_label;
  std::string webview_label;
  std::string page_url;
  PageKind page_kind = PageKind::kRemote;
};

struct Invocation {
  std::string command;    // the full identifier, e.g. "plugin:opener|open_url"
  std::string group;      // "opener"
  std::string operation;  // "open_url"
  nlohmann::json args;
  Caller caller;
  // The group-wide scope that the permission set grants this command's group.
  ScopeLists scope;
};

// Resolves (a JSON value) or rejects (an error message) the page's request. May be
// called from any thread, once.
using Reply = std::function<void(Result<nlohmann::json>)>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;

  // Once, on the main thread, while the application is built. `settings` is this
  // plug-in's entry of the plug-in settings, or null.
  virtual Result<void> initialize(App& app, const nlohmann::json* settings) {
    (void)app;
    (void)settings;
    return success();
  }

  // Scripts to run at document start in every page.
  virtual std::vector<std::string> page_scripts(const page_channel::Names& channel) const {
    (void)channel;
    return {};
  }

  // The desktop handed the application these URLs (opened links), on the main
  // thread, in the order given.
  virtual void on_open_urls(App& app, const std::vector<std::string>& urls) {
    (void)app;
    (void)urls;
  }

  // The page commands of this plug-in's group, each with its handler. The bridge
  // calls a handler only for a command the permission set allows the caller.
  virtual void add_commands(CommandTable& table) { (void)table; }
};

// Ordered and keyed by name: adding a name already present removes the earlier
// entry, then appends the new one.
class PluginList {
 public:
  void add(std::unique_ptr<Plugin> plugin);
  Plugin* find(std::string_view name) const;
  const std::vector<std::unique_ptr<Plugin>>& items() const { return plugins_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace shell
