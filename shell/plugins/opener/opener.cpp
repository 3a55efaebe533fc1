#include "shell/plugins/opener/opener.hpp"

#include <gio/gio.h>

#include <memory>

#include "shell/core/commands.hpp"
#include "shell/core/page_channel.hpp"
#include "shell/core/permissions.hpp"
#include "shell/glib/glib_ptr.hpp"
#include "shell/plugins/opener/link_click_script.hpp"

namespace shell::plugins {
namespace {

struct Pending {
  Opener::Done done;
};

void finish(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  (void)source;
  GError* raw_error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri_finish(result, &raw_error);
  const glib::GErrorPtr error(raw_error);
  Result<void> outcome = success();
  if (!ok) {
    outcome = Error{error ? error->message : "the URL could not be opened"};
  }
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

std::vector<std::string> Opener::page_scripts(const page_channel::Names& channel) const {
  return {"(" + std::string(kLinkClickScript) + ")(" +
          nlohmann::json(channel.shell_function).dump() + ");"};
}

void Opener::open_url(const std::string& target, Done done) { launch_(target, std::move(done)); }

void Opener::reveal_item_in_dir(const std::string& path, Done done) {
  if (path.empty() || !g_path_is_absolute(path.c_str()) ||
      !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    if (done) done(Error{"no such file: " + path});
    return;
  }
  // The freedesktop file manager interface selects the item; without a file
  // manager on the bus, open the containing folder instead.
  const glib::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    if (done) done(Error{"not a file path: " + path});
    return;
  }
  const std::string file_uri(uri.get());
  const glib::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (bus) {
    const gchar* uris[] = {file_uri.c_str(), nullptr};
    const glib::GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
    if (reply) {
      if (done) done(success());
      return;
    }
  }
  const glib::GCharPtr folder(g_path_get_dirname(path.c_str()));
  const glib::GCharPtr folder_uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
  launch_(folder_uri ? std::string(folder_uri.get()) : file_uri, std::move(done));
}

void Opener::add_commands(CommandTable& table) {
  table.add(name(), "open_url", [this](App&, const Invocation& invocation, const Reply& reply) {
    auto target = invocation.args.find("url");
    if (target == invocation.args.end() || !target->is_string()) {
      reply(Error{"open_url needs a \"url\" text"});
      return;
    }
    const std::string text = target->get<std::string>();
    if (auto allowed = check_open_url_scope(invocation.scope, text); !allowed) {
      reply(Error{allowed.error().message});
      return;
    }
    open_url(text, [reply](Result<void> outcome) { reply_with(reply, std::move(outcome)); });
  });
  table.add(name(), "reveal_item_in_dir",
            [this](App&, const Invocation& invocation, const Reply& reply) {
              auto path = invocation.args.find("path");
              if (path == invocation.args.end() || !path->is_string()) {
                reply(Error{"reveal_item_in_dir needs a \"path\" text"});
                return;
              }
              reveal_item_in_dir(path->get<std::string>(), [reply](Result<void> outcome) {
                reply_with(reply, std::move(outcome));
              });
            });
}

}  // namespace shell::plugins
