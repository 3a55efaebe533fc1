// The Site Permissions window: every remembered permission answer, one row each with
// the site, the permission, its state, a switch to change it and Forget. What it
// lists and what a change does are the core's (PermissionPrompts); it only shows.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell/core/permission_prompt.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/gtk/owned_dialog.hpp"

namespace shell::gtk {

class SitePermissionsWindow {
 public:
  struct Calls {
    std::function<std::vector<SitePermissionRow>()> rows;
    std::function<void(const RememberedAnswer&)> change;
    std::function<void(const RememberedAnswer&)> forget;
  };

  explicit SitePermissionsWindow(Calls calls);
  ~SitePermissionsWindow();
  SitePermissionsWindow(const SitePermissionsWindow&) = delete;
  SitePermissionsWindow& operator=(const SitePermissionsWindow&) = delete;

  // Lists the answers as they are now and brings the window up over `parent`.
  void present(GtkWindow* parent);
  // Lists them again if it is up (a prompt was answered meanwhile).
  void refresh();

 private:
  struct Row {
    SitePermissionsWindow* owner = nullptr;
    RememberedAnswer answer;
    GtkWidget* state = nullptr;
    glib::SignalConnection toggled;
    glib::SignalConnection forget;
  };

  static void on_toggled(GtkSwitch* toggle, GParamSpec*, Row* row);
  static void on_forget(GtkButton* button, Row* row);
  static gboolean on_delete(GtkWidget* window, GdkEvent*, SitePermissionsWindow* self);
  static gboolean on_key(GtkWidget* window, GdkEventKey* event, SitePermissionsWindow* self);
  void rebuild();

  Calls calls_;
  SitePermissionTexts texts_;
  OwnedDialog window_;
  GtkWidget* scroller_;
  GtkWidget* viewport_ = nullptr;
  GtkWidget* list_ = nullptr;
  GtkWidget* first_switch_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
  glib::SignalConnection delete_;
  glib::SignalConnection key_;
  glib::Timeout later_;  // a rebuild after a row's own button, outside its handler
};

}  // namespace shell::gtk
