// The duties a backend carries out for its pages, each decided in shell/core and only
// carried out by the backend: the application's, once before any window, and each
// window's. A backend's application derives from ApplicationDuties and its window from
// WindowDuties: every duty is a pure virtual, so a backend that leaves one out does not
// compile, and the take_on_* functions are the one place that calls them, in the order
// listed. The README's list of a backend's duties is this list.
#pragma once

#include "shell/core/result.hpp"

namespace shell {

class ApplicationDuties {
 public:
  // The website data and cache folders where application_folders() puts them made
  // private (make_private_folder, 0700) before the web engine opens them; a folder
  // that cannot be made so stops the start.
  virtual Result<void> make_private_folders() = 0;
  // The web engine opened on those folders, with the web content sandbox and the
  // hardened settings (web_content_confinement.hpp) applied before it starts any
  // process: the sandbox made or the start refused, developer tools off.
  virtual Result<void> open_confined_web_engine() = 0;
  // The local page set served under Context::local_scheme, which is registered as local
  // and secure, so no page of another scheme can load or frame it.
  virtual void serve_local_pages() = 0;
  // Every download through Downloads (downloads.hpp): who may save, where, the notices.
  virtual void route_downloads() = 0;
  // Permission prompts and the answers they keep (permission_prompt.hpp,
  // permission_decisions.hpp).
  virtual void offer_permission_prompts() = 0;
  // Notifications (notifications.hpp).
  virtual void offer_notifications() = 0;
  // The menu bar application_menu() makes for the desktop, when the application shows
  // the default menu.
  virtual void show_menu() = 0;

 protected:
  ~ApplicationDuties() = default;
};

// Carries out every duty of `application`, in the order above; stops at the first
// that fails.
Result<void> take_on_application_duties(ApplicationDuties& application);

class WindowDuties {
 public:
  // Before the view's first load; the view exists, its window may not yet.

  // Every navigation and new-window request of every frame asks decide_navigation()
  // (navigation.hpp: the history guard, the window's navigation callback) before it
  // starts; a new-window request never opens a window or a view; a frame's response
  // that would be saved is refused (refused_as_frame_download, downloads.hpp).
  virtual void route_navigation() = 0;
  // Messages of the page channel's handler go to Runtime::page_message with the
  // window's label and the view's address (page_channel.hpp, runtime.hpp).
  virtual void route_page_messages() = 0;
  // Every permission request of the view through PermissionPrompts
  // (permission_prompt.hpp).
  virtual void route_permission_requests() = 0;
  // Every notification the view's pages show through Notifications (notifications.hpp).
  virtual void route_notifications() = 0;

  // Once the window holds the view, in this order.

  // What a browser window gives around its page: find (find_in_page.hpp), full screen
  // (full_screen.hpp), the other-site bar (other_site.hpp), the link target
  // (link_target.hpp) and the context menu (context_menu.hpp); the bar of the
  // downloads below it.
  virtual void offer_page_comforts() = 0;
  // A page's own print() through PagePrinting (page_printing.hpp).
  virtual void route_page_printing() = 0;
  // Keys to the page first, but for the keys key_order() names (key_routing.hpp).
  virtual void route_keys() = 0;
  // Failed loads and crashes through PageRecovery (page_recovery.hpp, error_page.hpp).
  virtual void route_page_recovery() = 0;
  // Every close of the window, Quit's included, through CloseNegotiation (closing.hpp),
  // which asks about the downloads running first.
  virtual void route_closing() = 0;
  // The menu's window actions (default_menu.hpp: application_menu), when the
  // application shows the default menu.
  virtual void offer_menu_actions() = 0;

 protected:
  ~WindowDuties() = default;
};

// Carries out every duty of `window`, in the order above: those before the view's first
// load, then the rest once the window holds the view.
void take_on_duties_before_first_load(WindowDuties& window);
void take_on_window_duties(WindowDuties& window);

}  // namespace shell
