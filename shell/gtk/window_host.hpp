// What a window and the comforts around its page ask of the application, each duty
// by name: the application implements these and outlives its windows. A window never
// reaches the application any other way.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

class FindBar;
class WebWindow;

// What closing asks of the application's downloads, and tells it of the page.
class ClosingDownloads {
 public:
  virtual bool downloads_running() const = 0;
  // Cancels every download running, their partial files removed.
  virtual void cancel_downloads() = 0;
  // The page's leave question went up (true) or away (false).
  virtual void page_question_shown(bool shown) = 0;

 protected:
  ~ClosingDownloads() = default;
};

// What the page's comforts (the context menu, the other-site bar) ask of the
// application.
class PageActions {
 public:
  // Hands an address the user chose to the desktop (the browser, the mail application).
  virtual void open_externally(const std::string& uri) = 0;
  // Saves `uri` into `path`; `replace` when the user confirmed replacing a file there.
  virtual void save_to(WebKitWebView* view, const std::string& uri, const std::string& path,
                       bool replace) = 0;

 protected:
  ~PageActions() = default;
};

// Everything else a window tells or asks the application.
class WindowHost : public ClosingDownloads, public PageActions {
 public:
  // A message on the page channel of `view`, with the reply to answer.
  virtual void page_message_received(GtkWindow* window, WebKitWebView* view, JSCValue* value,
                                     WebKitScriptMessageReply* reply) = 0;
  // The window is built: the menu's window actions go on it.
  virtual void window_built(GtkApplicationWindow* window, WebKitWebView* view,
                            FindBar& find_bar) = 0;
  // The window labelled `label` shows a new document.
  virtual void document_committed(const std::string& label) = 0;
  // The user comes to a text field: the pointer goes over one, or one of a frame takes
  // the focus (the first time in each document). What typing needs can be made ready.
  virtual void editing_near() = 0;
  // A clicked link the desktop opens instead (mailto:, tel:).
  virtual void hand_to_desktop(const std::string& uri) = 0;
  // A frame's download was refused; with the address of the page shown.
  virtual void download_blocked(const std::string& page) = 0;
  // The bar packed below the page (the downloads'); null for none.
  virtual GtkWidget* new_bottom_bar() = 0;
  // The application's permission prompts and notifications take on `view`'s requests.
  virtual void route_permission_requests(WebKitWebView* view) = 0;
  virtual void route_notifications(WebKitWebView* view) = 0;
  // GTK destroyed the window; `window` is to be freed once GTK's handler has returned.
  virtual void window_destroyed(WebWindow* window) = 0;

 protected:
  ~WindowHost() = default;
};

}  // namespace shell::gtk
