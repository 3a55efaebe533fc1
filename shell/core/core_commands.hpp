// The shell's own page commands: the groups app, event, path, window, webview, and
// the groups this platform does not offer (image, menu, tray, resources).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/commands.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"
#include "shell/core/window_state.hpp"

namespace shell {

class App;

inline constexpr char kShellVersion[] = "0.1.0";

// The backend's windows as the window and webview groups see them. Main thread only.
class WindowInspector {
 public:
  virtual ~WindowInspector() = default;
  // Null when no window of that label is open.
  virtual WindowState* window_state(std::string_view window_label) = 0;
  // Of every open window, in the order they were made.
  virtual std::vector<std::string> window_labels() const = 0;
};

// Subscribes a page to events for the event group. The backend delivers each event
// to the page; returns the listener's id.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual std::uint64_t subscribe(const Caller& caller, const std::string& event) = 0;
  virtual void unsubscribe(const Caller& caller, std::uint64_t id) = 0;
};

// The commands of the shell's own groups, and the groups this platform does not
// offer. `windows` and `events` must outlive the table.
void add_core_commands(CommandTable& table, WindowInspector& windows, PageEvents& events);

// The shell's commands and those of each plug-in: what the bridge of an application
// with these plug-ins offers.
CommandTable command_table(const PluginList& plugins, WindowInspector& windows,
                           PageEvents& events);

// The path group's operations on their own. The application's own folders are named
// after `identifier`.
Result<nlohmann::json> path_command(std::string_view operation, const nlohmann::json& args,
                                    const std::string& identifier);

// The text form of an event payload a page emits: a text stays as it is, any other
// JSON value is written compactly.
std::string event_payload_text(const nlohmann::json& payload);

}  // namespace shell
