/*
 * Hands URIs to the desktop's default application, has the file manager select a file, and tells
 * whether an application is the default for a URI scheme. Showing a file runs through a chain of
 * callbacks: reveal_file asks for the session bus, got_bus sends the request, and shown reads the
 * answer. One heap-allocated Reveal travels along as user data, owned by whichever step is
 * running. When the bus or the request fails, the chain ends in the same launch that open_uri
 * uses, on the folder.
 */
#include "shell/gtk/launcher.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "shell/core/diagnostics.hpp"
#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {
namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kFileManagerWaitMs = 2000;

// Owns the Done that launch allocated, so it is freed on every return. The Done itself may be
// empty, and then the outcome is dropped.
void launched(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Launcher::Done> done(static_cast<Launcher::Done*>(data));
  GError* raw_error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &raw_error);
  const glib::GErrorPtr error(raw_error);
  if (!*done) return;
  if (ok) {
    (*done)(success());
  } else {
    (*done)(Error{error ? error->message : "the URL could not be opened"});
  }
}

void launch(const std::string& uri, Launcher::Done done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched,
                                          new Launcher::Done(std::move(done)));
}

// A file to show, from the bus request to its answer.
struct Reveal {
  std::string file_uri;
  std::string folder_uri;
  Launcher::Done done;
};

void open_folder_instead(std::unique_ptr<Reveal> reveal, std::string_view why) {
  diagnose("launcher: the file manager did not show the file (" + std::string(why) +
           "); its folder is opened instead");
  // The caller's done now hears how opening the folder went, so a reveal that fell back can still
  // report success.
  launch(reveal->folder_uri, std::move(reveal->done));
}

void shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw_error = nullptr;
  const glib::GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const glib::GErrorPtr error(raw_error);
  if (reply) {
    if (reveal->done) reveal->done(success());
    return;
  }
  // A file manager's own message may quote the file; its error name does not.
  const glib::GCharPtr remote(error ? g_dbus_error_get_remote_error(error.get()) : nullptr);
  // The text belongs to remote or error, which both outlive the call below. A request that runs
  // out of its 2000 ms has no remote name, so GLib's own message is used.
  const char* why = remote ? remote.get() : error ? error->message : "no answer";
  open_folder_instead(std::move(reveal), why);
}

void got_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  const glib::GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
  if (!bus) {
    open_folder_instead(std::move(reveal), "no session bus");
    return;
  }
  const gchar* uris[] = {reveal->file_uri.c_str(), nullptr};
  // The ^as part copies the null-terminated array. The variant starts floating and the call takes
  // it over, so it is not released here.
  GVariant* items = g_variant_new("(^ass)", uris, "");
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", items, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerWaitMs, nullptr, shown,
                         reveal.release());
}

}  // namespace

void GioLauncher::open_uri(const std::string& uri, Done done) {
  launch(mail_link_without_attachments(uri), std::move(done));
}

void GioLauncher::reveal_file(const std::string& path, Done done) {
  const glib::GCharPtr file_uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  // A relative path such as notes.txt has no file URI; done then runs before this function
  // returns, unlike on the bus route.
  if (!file_uri) {
    if (done) done(Error{"not a file path: " + path});
    return;
  }
  const glib::GCharPtr folder(g_path_get_dirname(path.c_str()));
  const glib::GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  auto reveal = std::make_unique<Reveal>();
  reveal->file_uri = file_uri.get();
  reveal->folder_uri = folder_uri ? folder_uri.get() : file_uri.get();
  reveal->done = std::move(done);
  // Asynchronous from the start: even finding the bus may wait for it.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, got_bus, reveal.release());
}

bool GioLauncher::handles_scheme(std::string_view scheme, std::string_view application_id) {
  const std::string type = "x-scheme-handler/" + std::string(scheme);
  const glib::GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type(type.c_str(), FALSE));
  const char* id = handler ? g_app_info_get_id(handler.get()) : nullptr;
  // For mailto and org.example.App, the default of x-scheme-handler/mailto must be exactly
  // org.example.App.desktop. No handler, or one without an id, gives false.
  return id != nullptr && std::string(application_id) + ".desktop" == id;
}

}  // namespace shell::gtk
