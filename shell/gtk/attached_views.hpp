// The web views whose pages a backend piece listens to, each known to the core by a
// number of its own. A view's entry and its signal connections go when the piece
// removes it (on the view's "destroy") or goes itself.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/shown_document.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

// What the application knows of its windows' web views, for the pieces that decide
// about a view's pages (downloads, permission prompts, notifications). The application
// implements it and outlives them.
class ViewRegistry {
 public:
  // The origin whose pages may act for the web application in the window of `view`
  // (save files, ask for permissions, show notifications), if any.
  virtual std::optional<std::string> own_origin(WebKitWebView* view) const = 0;
  // The document `view` shows: the page a request of the view comes from is that
  // document's, never the view's address while a load is under way.
  virtual ShownDocument shown_document(WebKitWebView* view) const = 0;

 protected:
  ~ViewRegistry() = default;
};

template <class Owner>
class AttachedViews {
 public:
  struct View {
    Owner* owner;
    std::uint64_t id;
    glib::WeakPtr<WebKitWebView> view;
    glib::SignalConnections connections;

    // The window the view is in, while it is in one.
    GtkWindow* window() const {
      WebKitWebView* shown = view.get();
      GtkWidget* top = shown != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(shown)) : nullptr;
      return top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }
  };

  // A new entry for `view`, for the caller to connect its signals with as data;
  // `gone` runs when the view is destroyed, and should remove the entry.
  View& add(Owner* owner, WebKitWebView* view, void (*gone)(WebKitWebView*, View*)) {
    const std::uint64_t id = next_id_++;
    auto& entry = views_[id] = std::make_unique<View>(
        View{owner, id, glib::WeakPtr<WebKitWebView>(view), glib::SignalConnections()});
    entry->connections.add(glib::connect_signal(view, "destroy", gone, entry.get()));
    return *entry;
  }
  const View* find(std::uint64_t id) const {
    auto found = views_.find(id);
    return found != views_.end() ? found->second.get() : nullptr;
  }
  // May be called from one of the entry's own handlers, which then must not touch it.
  void remove(std::uint64_t id) { views_.erase(id); }

 private:
  std::map<std::uint64_t, std::unique_ptr<View>> views_;
  std::uint64_t next_id_ = 1;
};

}  // namespace shell::gtk
