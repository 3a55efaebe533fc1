// Follows the desktop's dark preference: the settings portal's
// org.freedesktop.appearance color-scheme where a portal runs, else GNOME's
// org.gnome.desktop.interface color-scheme, live. It sets GTK's prefer-dark
// setting, which the widgets follow and WebKit hands to pages as
// prefers-color-scheme.
#pragma once

#include <gio/gio.h>

#include "shell/core/color_scheme.hpp"
#include "shell/glib/gio_ptr.hpp"

namespace shell::gtk {

class Appearance {
 public:
  // Reads the preference without waiting; `bus` may be null (no session bus).
  explicit Appearance(GDBusConnection* bus);
  Appearance(const Appearance&) = delete;
  Appearance& operator=(const Appearance&) = delete;

 private:
  void read_portal(const char* method);
  static void on_portal_read(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_setting_changed(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters,
                                 gpointer self);
  static void on_gnome_changed(GSettings* settings, const gchar* key, gpointer self);
  void use_gnome_settings();
  void apply(ColorScheme scheme);

  glib::GObjectPtr<GDBusConnection> bus_;
  glib::Cancellation cancellable_;
  glib::DBusSubscription subscription_;
  glib::GObjectPtr<GSettings> gnome_;
  glib::SignalConnection gnome_changed_;
  bool toolkit_default_ = false;
};

}  // namespace shell::gtk
