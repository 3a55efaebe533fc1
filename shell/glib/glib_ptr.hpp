// Owning references to GObjects and GLib allocations, and a typed signal connection.
// GLib and GObject only, so that the GIO plug-ins use it as well as the GTK backend.
#pragma once

#include <glib-object.h>

#include <memory>

namespace shell::glib {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Holds one reference. Adopt a new (transfer-full) reference with GObjectPtr<T>(p),
// take an extra one of a borrowed object with retain(p).
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <class T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

// An owned GLib value of a type with its own free function (boxed types, GVariant,
// GBytes, strings).
template <class T, auto Free>
struct FreeWith {
  void operator()(T* value) const {
    if (value != nullptr) Free(value);
  }
};
template <class T, auto Free>
using GlibPtr = std::unique_ptr<T, FreeWith<T, Free>>;

inline void free_chars(gchar* text) { g_free(text); }
inline void free_strv(gchar** list) { g_strfreev(list); }

using GCharPtr = GlibPtr<gchar, free_chars>;
using GStrvPtr = GlibPtr<gchar*, free_strv>;
using GErrorPtr = GlibPtr<GError, g_error_free>;
using GBytesPtr = GlibPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GlibPtr<GVariant, g_variant_unref>;

// Turns an owning pointer into a shared one that frees with the same deleter, for
// values that several callbacks hold.
template <class T, class D>
std::shared_ptr<T> share(std::unique_ptr<T, D> owned) {
  return std::shared_ptr<T>(owned.release(), D());
}

// g_signal_connect with the handler's type checked: `handler` is a plain function
// whose last parameter is the data pointer's type.
template <class Instance, class R, class... Args, class Data>
gulong connect_signal(Instance* instance, const char* signal, R (*handler)(Args...), Data* data) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler),
                               const_cast<void*>(static_cast<const void*>(data)), nullptr,
                               GConnectFlags{});
}

}  // namespace shell::glib
