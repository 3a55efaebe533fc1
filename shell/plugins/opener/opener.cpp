#include "shell/plugins/opener/opener.hpp"

#include <gio/gio.h>

#include <memory>

#include "shell/core/permissions.hpp"
#include "shell/plugins/opener/link_click_script.hpp"

namespace shell::plugins {
namespace {

struct Pending {
  Opener::Done done;
};

void finish(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  (void)source;
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &error);
  Result<void> outcome = success();
  if (!ok) {
    outcome = Error{error != nullptr ? error->message : "the URL could not be opened"};
  }
  if (error != nullptr) g_error_free(error);
  if (pending->done) pending->done(std::move(outcome));
}

void launch(const std::string& uri, Opener::Done done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, finish,
                                          new Pending{std::move(done)});
}

void reply_with(const Reply& reply, Result<void> outcome) {
  if (outcome) {
    reply(nlohmann::json());
  } else {
    reply(Error{outcome.error().message});
  }
}

}  // namespace

Opener::Opener() : launch_(launch) {}

std::vector<std::string> Opener::page_scripts() const { return {kLinkClickScript}; }

void Opener::open_url(const std::string& target, Done done) { launch_(target, std::move(done)); }

void Opener::reveal_item_in_dir(const std::string& path, Done done) {
  if (path.empty() || !g_path_is_absolute(path.c_str()) ||
      !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    if (done) done(Error{"no such file: " + path});
    return;
  }
  // The freedesktop file manager interface selects the item; without a file
  // manager on the bus, open the containing folder instead.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    if (done) done(Error{"not a file path: " + path});
    return;
  }
  std::string file_uri(uri);
  g_free(uri);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus != nullptr) {
    const gchar* uris[] = {file_uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    g_object_unref(bus);
    if (reply != nullptr) {
      g_variant_unref(reply);
      if (done) done(success());
      return;
    }
  }
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* folder_uri = g_filename_to_uri(folder, nullptr, nullptr);
  g_free(folder);
  launch_(folder_uri != nullptr ? folder_uri : file_uri, std::move(done));
  g_free(folder_uri);
}

bool Opener::invoke(App&, const Invocation& invocation, const Reply& reply) {
  if (invocation.operation == "open_url") {
    auto target = invocation.args.find("url");
    if (target == invocation.args.end() || !target->is_string()) {
      reply(Error{"open_url needs a \"url\" text"});
      return true;
    }
    const std::string text = target->get<std::string>();
    if (auto allowed = check_open_url_scope(invocation.scope, text); !allowed) {
      reply(Error{allowed.error().message});
      return true;
    }
    open_url(text, [reply](Result<void> outcome) { reply_with(reply, std::move(outcome)); });
    return true;
  }
  if (invocation.operation == "reveal_item_in_dir") {
    auto path = invocation.args.find("path");
    if (path == invocation.args.end() || !path->is_string()) {
      reply(Error{"reveal_item_in_dir needs a \"path\" text"});
      return true;
    }
    reveal_item_in_dir(path->get<std::string>(),
                       [reply](Result<void> outcome) { reply_with(reply, std::move(outcome)); });
    return true;
  }
  return false;
}

}  // namespace shell::plugins
