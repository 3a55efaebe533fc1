#include "shell/core/core_commands.hpp"

#include <cstdlib>
#include <filesystem>

#include "shell/core/app.hpp"
#include "shell/core/package_kind.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::optional<std::string> text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Error missing(std::string_view operation, const char* name) {
  return Error{std::string(operation) + " needs a \"" + name + "\" text"};
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// The freedesktop base directories, by the names pages use for them; the App* ones
// are the application's own folder inside them.
std::optional<std::string> base_directory(std::string_view name, const std::string& identifier) {
  const std::string home = env_or("HOME", "/");
  const std::string config = env_or("XDG_CONFIG_HOME", home + "/.config");
  const std::string data = env_or("XDG_DATA_HOME", home + "/.local/share");
  const std::string cache = env_or("XDG_CACHE_HOME", home + "/.cache");
  if (name == "Home") return home;
  if (name == "Config") return config;
  if (name == "Data" || name == "LocalData") return data;
  if (name == "Cache") return cache;
  if (name == "AppConfig") return config + "/" + identifier;
  if (name == "AppData" || name == "AppLocalData") return data + "/" + identifier;
  if (name == "AppCache") return cache + "/" + identifier;
  if (name == "Temp") return env_or("TMPDIR", "/tmp");
  if (name == "Runtime") return env_or("XDG_RUNTIME_DIR", "/tmp");
  return std::nullopt;
}

// A page subscribes to `prefix` + the "event" argument; the answer is the listener's id.
void subscribe_command(const Invocation& inv, const Reply& reply, PageEvents& events,
                       const std::string& prefix) {
  auto event = text_arg(inv.args, "event");
  if (!event) {
    reply(missing(inv.operation, "event"));
  } else {
    reply(Json(events.subscribe(inv.caller, prefix + *event)));
  }
}

// Ends the page's subscription named by the numeric "id" argument.
void unsubscribe_command(const Invocation& inv, const Reply& reply, PageEvents& events) {
  auto id = inv.args.find("id");
  if (id == inv.args.end() || !id->is_number_unsigned()) {
    reply(Error{inv.operation + " needs a numeric \"id\""});
  } else {
    events.unsubscribe(inv.caller, id->get<std::uint64_t>());
    reply(Json());
  }
}

bool app_command(App& app, const Invocation& inv, const Reply& reply, PageEvents& events) {
  const Context& context = app.context();
  const std::string& op = inv.operation;
  if (op == "name") {
    reply(Json(context.package.name));
  } else if (op == "version") {
    reply(Json(context.package.version.to_string()));
  } else if (op == "identifier") {
    reply(Json(context.identifier));
  } else if (op == "vorel_version") {
    reply(Json(kShellVersion));
  } else if (op == "bundle_type") {
    const PackageKind kind = package_kind();
    reply(kind == PackageKind::kUnknown ? Json() : Json(std::string(package_kind_name(kind))));
  } else if (op == "supports_multiple_windows") {
    reply(Json(true));
  } else if (op == "register_listener") {
    subscribe_command(inv, reply, events, "app://");
  } else if (op == "remove_listener") {
    unsubscribe_command(inv, reply, events);
  } else {
    return false;
  }
  return true;
}

bool event_command(App& app, const Invocation& inv, const Reply& reply, PageEvents& events) {
  const std::string& op = inv.operation;
  if (op == "listen") {
    subscribe_command(inv, reply, events, "");
  } else if (op == "unlisten") {
    unsubscribe_command(inv, reply, events);
  } else if (op == "emit" || op == "emit_to") {
    auto event = text_arg(inv.args, "event");
    if (!event) {
      reply(missing(op, "event"));
      return true;
    }
    const auto payload = inv.args.find("payload");
    const std::string text = payload == inv.args.end() ? "null" : event_payload_text(*payload);
    // Our windows each hold one web view; emit_to a target is delivered to every
    // listener of the event, as a plain emit is.
    app.events().emit(*event, text);
    reply(Json());
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string event_payload_text(const nlohmann::json& payload) {
  return payload.is_string() ? payload.get<std::string>() : payload.dump();
}

Result<nlohmann::json> path_command(std::string_view op, const nlohmann::json& args,
                                    const std::string& identifier) {
  if (op == "join") {
    auto parts = args.find("paths");
    if (parts == args.end() || !parts->is_array()) return Error{"join needs a \"paths\" list"};
    fs::path joined;
    for (const auto& part : *parts) {
      if (!part.is_string()) return Error{"join needs a \"paths\" list of texts"};
      joined /= part.get<std::string>();
    }
    return Json(joined.lexically_normal().string());
  }
  if (op == "resolve_directory") {
    auto directory = text_arg(args, "directory");
    if (!directory) return missing(op, "directory");
    auto base = base_directory(*directory, identifier);
    if (!base) return Error{"unknown directory: " + *directory};
    fs::path resolved(*base);
    if (auto path = text_arg(args, "path")) resolved /= *path;
    return Json(resolved.lexically_normal().string());
  }
  auto path = text_arg(args, "path");
  if (!path) return missing(op, "path");
  const fs::path p(*path);
  if (op == "basename") return Json(p.filename().string());
  if (op == "dirname") return Json(p.parent_path().string());
  if (op == "extname") {
    const std::string ext = p.extension().string();
    return Json(ext.empty() ? ext : ext.substr(1));
  }
  if (op == "is_absolute") return Json(p.is_absolute());
  if (op == "normalize") return Json(p.lexically_normal().string());
  if (op == "resolve") return Json(fs::absolute(p).lexically_normal().string());
  return Error{"unknown path operation"};
}

bool handle_core_command(App& app, const Invocation& inv, const Reply& reply,
                         WindowInspector& windows, PageEvents& events) {
  const std::string& group = inv.group;
  if (group == "app") return app_command(app, inv, reply, events);
  if (group == "event") return event_command(app, inv, reply, events);
  if (group == "path") {
    static constexpr std::string_view kOps[] = {
        "basename", "dirname",   "extname", "is_absolute",
        "join",     "normalize", "resolve", "resolve_directory"};
    for (auto known : kOps) {
      if (inv.operation == known) {
        auto result = path_command(inv.operation, inv.args, app.context().identifier);
        reply(result ? Result<Json>(std::move(result).value()) : Result<Json>(result.error()));
        return true;
      }
    }
    return false;
  }
  if (group == "window" || group == "webview") {
    auto result = windows.window_command(
        inv.caller.window_label, group == "webview" ? "webview:" + inv.operation : inv.operation,
        inv.args);
    if (!result) return false;
    reply(std::move(*result));
    return true;
  }
  if (group == "image" || group == "menu" || group == "tray" || group == "resources") {
    reply(Error{inv.command + " is not available on this platform"});
    return true;
  }
  return false;
}

}  // namespace shell
