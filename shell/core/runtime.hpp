// What every backend shares: the plug-ins and their start, the setup hook run once,
// the page channel's dispatch through the permission set, and the pages'
// subscriptions to events. A backend derives from Runtime and provides the window
// operations (create_window, exit, and the three below); it calls the protected
// entry points from its own event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/app.hpp"
#include "shell/core/bridge.hpp"
#include "shell/core/builder.hpp"
#include "shell/core/core_commands.hpp"
#include "shell/core/page_channel.hpp"

namespace shell {

// A page message as the native handler received it, with what the backend knows of
// the web view that sent it.
struct PageMessage {
  std::string window_label;
  std::string view_uri;  // the web view's current address
  nlohmann::json body;   // {"cmd": ..., "args": <JSON text>, "page": ...}
};

// The permission set as the bridge asks it; refuses everything without one.
Authority permission_authority(std::shared_ptr<const PermissionSet> permissions);

// A page counts as local only when the web view shows a page of the local page
// scheme and the page's own report of its address (made in the shell's script
// world, out of the page's reach) agrees with the web view.
PageKind calling_page_kind(std::string_view view_uri, std::string_view reported_page,
                           std::string_view local_scheme);

class Runtime : public App, private WindowInspector, private PageEvents {
 public:
  Runtime(AppBuilder builder, Context context, std::shared_ptr<MainDispatcher> dispatcher);
  ~Runtime() override;

  const Context& context() const override { return context_; }
  EventBus& events() override { return events_; }
  Plugin* plugin(std::string_view name) const override { return plugins_.find(name); }
  std::shared_ptr<MainDispatcher> dispatcher() const override { return dispatcher_; }

 protected:
  bool uses_default_menu() const { return default_menu_; }

  // The page channel's names, made from the application's channel name.
  const page_channel::Names& channel() const { return channel_; }

  // The scripts every page gets in the shell's world, the plug-ins' included.
  std::vector<std::string> shell_world_scripts() const;

  // Once, while the application is built: each plug-in with its settings.
  Result<void> initialize_plugins();

  // Runs the setup hook the first time it is called; later calls do nothing. A
  // failing hook ends the process.
  void run_setup_once();

  // The desktop handed the application links.
  void open_urls(const std::vector<std::string>& urls);

  // The desktop activated the application without links (its first launch, or a later
  // one): the setup runs once, then every window comes forward, minimised or not, as
  // the desktop's launcher was used to get back to the application.
  void activated();

  // The desktop opened the application with links: the plug-ins get them first (the
  // deep-link plug-in keeps them for the setup to read), then the setup runs once.
  void opened(const std::vector<std::string>& urls);

  // A window shows a new document: the old one's subscriptions end.
  void page_committed(std::string_view window_label);

  // A message on the page channel; `reply` is called once, from any thread.
  void page_message(PageMessage message, const Reply& reply);

  // The backend's part.
  // Main thread only. Null when no window of that label is open.
  WindowState* window_state(std::string_view window_label) override = 0;
  std::vector<std::string> window_labels() const override = 0;
  // Main thread only. Does nothing when no such window is open.
  virtual void deliver_event(std::string_view window_label, const std::string& detail_json) = 0;
  // Main thread only. Brings every open window forward, un-minimising it.
  virtual void present_windows() = 0;

 private:
  std::uint64_t subscribe(const Caller& caller, const std::string& event) override;
  void unsubscribe(const Caller& caller, std::uint64_t id) override;

  struct PageListener {
    std::uint64_t id;
    std::string window_label;
    EventBus::ListenerId bus_id;
  };

  Context context_;
  PluginList plugins_;
  SetupHook setup_;
  bool default_menu_;
  std::shared_ptr<MainDispatcher> dispatcher_;
  EventBus events_;
  Bridge bridge_;
  page_channel::Names channel_;
  // The subscriptions' deliveries hold this weakly, so none runs after the runtime.
  std::shared_ptr<Runtime*> alive_;
  std::vector<PageListener> page_listeners_;  // main thread only
  std::uint64_t next_page_listener_ = 1;
  bool setup_done_ = false;
};

}  // namespace shell
