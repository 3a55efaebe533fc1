/*
 * Keeps GTK's prefer-dark property in step with the desktop's color-scheme preference. With a
 * session bus, the constructor subscribes to the settings portal and starts an asynchronous read;
 * without one, or when that read fails for good, GSettings becomes the source instead. Both
 * sources end in apply(), which weighs the preference against the toolkit value saved at
 * construction. The callbacks carry a raw pointer to the object, and GTK must be initialised
 * first, since the constructor reads the default GtkSettings.
 */
#include "shell/gtk/appearance.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace shell::gtk {
namespace {

using glib::GCharPtr;
using glib::GErrorPtr;
using glib::retain;

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kGnomeSchema = "org.gnome.desktop.interface";

// The portal's value, unwrapped from as many variants as the call put around it
// (Read adds one more than ReadOne).
std::optional<std::uint32_t> portal_value(GVariant* value) {
  // Takes its own reference, so the loop can drop each wrapper while the caller keeps the
  // original. For a Read reply of (<<uint32 1>>,), child 0 is unwrapped twice and yields 1; any
  // other final type yields nullopt.
  glib::GVariantPtr inner(g_variant_ref(value));
  while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) {
    inner.reset(g_variant_get_variant(inner.get()));
  }
  if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return g_variant_get_uint32(inner.get());
}

}  // namespace

Appearance::Appearance(GDBusConnection* bus) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  // Saved before apply() first writes the property; read later, it could return this class's own
  // value.
  toolkit_default_ = dark != FALSE;
  if (bus == nullptr) {
    use_gnome_settings();
    return;
  }
  bus_ = retain(bus);
  // Subscribed before the first read, so that no change falls between them.
  subscription_ = glib::DBusSubscription(
      bus, g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged",
                                              kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
                                              on_setting_changed, this, nullptr));
  read_portal("ReadOne");
}

void Appearance::read_portal(const char* method) {
  g_dbus_connection_call(bus_.get(), kPortal, kPortalPath, kSettings, method,
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), on_portal_read, this);
}

void Appearance::on_portal_read(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* raw = nullptr;
  const glib::GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
  GErrorPtr error(raw);
  // Must come before any use of data: a cancelled call can finish after the object is gone.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<Appearance*>(data);
  if (!reply) {
    // Portals before ReadOne know only Read.
    if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)) {
      self->read_portal("Read");
      return;
    }
    // No portal, or one that does not know the setting.
    self->subscription_.reset();
    self->use_gnome_settings();
    return;
  }
  const glib::GVariantPtr value(g_variant_get_child_value(reply.get(), 0));
  if (auto scheme = portal_value(value.get())) self->apply(color_scheme_from_portal(*scheme));
}

void Appearance::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar*, GVariant* parameters, gpointer data) {
  // g_variant_get requires a matching type, so a signal of another shape is dropped first.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* raw_value = nullptr;
  // The &s strings are borrowed from parameters; only the value comes with a reference to release.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &raw_value);
  const glib::GVariantPtr value(raw_value);
  // The subscription matches the namespace alone, so other keys in it arrive here too.
  if (std::strcmp(ns, kNamespace) == 0 && std::strcmp(key, kKey) == 0) {
    if (auto scheme = portal_value(value.get())) {
      static_cast<Appearance*>(data)->apply(color_scheme_from_portal(*scheme));
    }
  }
}

void Appearance::use_gnome_settings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return;
  const glib::GlibPtr<GSettingsSchema, g_settings_schema_unref> schema(
      g_settings_schema_source_lookup(source, kGnomeSchema, TRUE));
  // g_settings_new aborts on a missing schema, and reading a missing key aborts as well.
  if (!schema || !g_settings_schema_has_key(schema.get(), kKey)) return;
  gnome_.reset(g_settings_new(kGnomeSchema));
  gnome_changed_ = glib::connect_signal(gnome_.get(), "changed::color-scheme", on_gnome_changed, this);
  // Applies the initial value. The read must follow the connection: GSettings promises change
  // signals only for keys read while a handler is connected.
  on_gnome_changed(gnome_.get(), kKey, this);
}

void Appearance::on_gnome_changed(GSettings* settings, const gchar*, gpointer data) {
  GCharPtr nick(g_settings_get_string(settings, kKey));
  static_cast<Appearance*>(data)->apply(color_scheme_from_gsettings(nick ? nick.get() : ""));
}

void Appearance::apply(ColorScheme scheme) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  // Tests whether a change is due, not its direction: an optional holding false still enters and
  // writes FALSE.
  if (const auto dark = dark_theme_change(scheme, toolkit_default_, current != FALSE)) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", *dark ? TRUE : FALSE, nullptr);
  }
}

}  // namespace shell::gtk
