// The shell's own page commands: the groups app, event, path, window, webview, and
// the groups this platform does not offer (image, menu, tray, resources).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"

namespace shell {

class App;

inline constexpr char kShellVersion[] = "0.1.0";

// What the backend knows of a window and its web view, for the state queries of the
// window and webview groups and their two toggles. Main thread only.
class WindowInspector {
 public:
  virtual ~WindowInspector() = default;
  // nullopt when the operation is not one the backend answers.
  virtual std::optional<Result<nlohmann::json>> window_command(std::string_view window_label,
                                                               std::string_view operation,
                                                               const nlohmann::json& args) = 0;
};

// Subscribes a page to events for the event group. The backend delivers each event
// to the page; returns the listener's id.
class PageEvents {
 public:
  virtual ~PageEvents() = default;
  virtual std::uint64_t subscribe(const Caller& caller, const std::string& event) = 0;
  virtual void unsubscribe(const Caller& caller, std::uint64_t id) = 0;
};

// Carries out `invocation` if it is a command of the shell's own groups. Returns
// false for any other group or an unknown operation.
bool handle_core_command(App& app, const Invocation& invocation, const Reply& reply,
                         WindowInspector& windows, PageEvents& events);

// The path group's operations on their own. The application's own folders are named
// after `identifier`.
Result<nlohmann::json> path_command(std::string_view operation, const nlohmann::json& args,
                                    const std::string& identifier);

// The text form of an event payload a page emits: a text stays as it is, any other
// JSON value is written compactly.
std::string event_payload_text(const nlohmann::json& payload);

}  // namespace shell
