/*
 * Registers the shell's built-in page commands: application facts, events, paths and window
 * queries. command_table fills a fresh table with these and then lets the plug-ins add theirs. The
 * handlers run later, when the bridge finds them, and reach windows and events by reference, so
 * both objects must outlive the table and its copies. Handlers check their own arguments and
 * answer bad ones with an error that names what is needed.
 */
#include "shell/core/core_commands.hpp"

#include <cstdlib>
#include <filesystem>

#include "shell/core/app.hpp"
#include "shell/core/bridge.hpp"
#include "shell/core/package_kind.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A missing argument and one that is not text both give nullopt, so the caller's error is the same
// for the two.
std::optional<std::string> text_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Error missing(std::string_view operation, const char* name) {
  return Error{std::string(operation) + " needs a \"" + name + "\" text"};
}

// A variable set to the empty string counts as unset, as the base directory specification asks for
// its variables.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// The freedesktop base directories, by the names pages use for them; the App* ones
// are the application's own folder inside them.
std::optional<std::string> base_directory(std::string_view name, const std::string& identifier) {
  // The defaults build on home: with HOME=/home/u and XDG_CONFIG_HOME unset, "AppConfig" gives
  // "/home/u/.config/" plus the identifier. The environment is read anew on each call.
  const std::string home = env_or("HOME", "/");
  const std::string config = env_or("XDG_CONFIG_HOME", home + "/.config");
  const std::string data = env_or("XDG_DATA_HOME", home + "/.local/share");
  const std::string cache = env_or("XDG_CACHE_HOME", home + "/.cache");
  if (name == "Home") return home;
  if (name == "Config") return config;
  // There is one data directory here, so the local and the plain name give the same path.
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
  // The JSON parser stores whole numbers from zero up as unsigned, so -1, 1.5 and "1" are all
  // refused here, before get could convert them.
  if (id == inv.args.end() || !id->is_number_unsigned()) {
    reply(Error{inv.operation + " needs a numeric \"id\""});
  } else {
    events.unsubscribe(inv.caller, id->get<std::uint64_t>());
    // The answer is null whatever unsubscribe found under that id.
    reply(Json());
  }
}

void add_app_commands(CommandTable& table, PageEvents& events) {
  // Registers a command that takes no arguments and answers with value_of's result. The handler
  // copies value_of because it outlives this function; table is captured by reference, which is
  // fine as answer itself is used in this function alone.
  const auto answer = [&table](const char* operation, auto value_of) {
    table.add("app", operation,
              [value_of](App& app, const Invocation&, const Reply& reply) { reply(value_of(app)); });
  };
  answer("name", [](App& app) { return Json(app.context().package.name); });
  answer("version", [](App& app) { return Json(app.context().package.version.to_string()); });
  answer("identifier", [](App& app) { return Json(app.context().identifier); });
  answer("vorel_version", [](App&) { return Json(kShellVersion); });
  answer("bundle_type", [](App&) {
    const PackageKind kind = package_kind();
    // A page gets null, not an error, when the package kind is unknown.
    return kind == PackageKind::kUnknown ? Json() : Json(std::string(package_kind_name(kind)));
  });
  answer("supports_multiple_windows", [](App&) { return Json(true); });
  table.add("app", "register_listener", [&events](App&, const Invocation& inv, const Reply& reply) {
    subscribe_command(inv, reply, events, "app://");
  });
  table.add("app", "remove_listener", [&events](App&, const Invocation& inv, const Reply& reply) {
    unsubscribe_command(inv, reply, events);
  });
}

void emit_command(App& app, const Invocation& inv, const Reply& reply) {
  auto event = text_arg(inv.args, "event");
  if (!event) {
    reply(missing(inv.operation, "event"));
    return;
  }
  const auto payload = inv.args.find("payload");
  // A missing payload is sent as the JSON text null, so listeners get a value either way.
  const std::string text = payload == inv.args.end() ? "null" : event_payload_text(*payload);
  // Our windows each hold one web view; emit_to a target is delivered to every
  // listener of the event, as a plain emit is.
  app.events().emit(*event, text);
  reply(Json());
}

void add_event_commands(CommandTable& table, PageEvents& events) {
  table.add("event", "listen", [&events](App&, const Invocation& inv, const Reply& reply) {
    subscribe_command(inv, reply, events, "");
  });
  table.add("event", "unlisten", [&events](App&, const Invocation& inv, const Reply& reply) {
    unsubscribe_command(inv, reply, events);
  });
  table.add("event", "emit", emit_command);
  table.add("event", "emit_to", emit_command);
}

// Each name here needs its branch in path_command, or the command answers "unknown path
// operation". The views point at literals, so the handlers can keep copies of them.
constexpr std::string_view kPathOperations[] = {"basename",  "dirname", "extname",
                                                "is_absolute", "join",  "normalize",
                                                "resolve",   "resolve_directory"};


}  // namespace

// A text goes out as it stands, without quotes, and other values as their JSON. The text "1" and
// the number 1 therefore both give 1, and the receiver cannot tell them apart.
std::string event_payload_text(const nlohmann::json& payload) {
  return payload.is_string() ? payload.get<std::string>() : payload.dump();
}

Result<nlohmann::json> path_command(std::string_view op, const nlohmann::json& args,
                                    const std::string& identifier) {
  // The two operations with arguments of their own come first; the rest share the required "path"
  // below.
  if (op == "join") {
    auto parts = args.find("paths");
    if (parts == args.end() || !parts->is_array()) return Error{"join needs a \"paths\" list"};
    fs::path joined;
    for (const auto& part : *parts) {
      if (!part.is_string()) return Error{"join needs a \"paths\" list of texts"};
      // An absolute part replaces what was joined so far: "a", "b" gives "a/b", but "a", "/b"
      // gives "/b". An empty list gives an empty text.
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
    // "path" is optional, and without it the directory itself is the answer. The join follows the
    // same rule as above, so an absolute path takes the directory's place.
    if (auto path = text_arg(args, "path")) resolved /= *path;
    return Json(resolved.lexically_normal().string());
  }
  auto path = text_arg(args, "path");
  if (!path) return missing(op, "path");
  const fs::path p(*path);
  // A trailing slash ends in an empty name: for "a/b/" basename gives "" and dirname "a/b".
  if (op == "basename") return Json(p.filename().string());
  if (op == "dirname") return Json(p.parent_path().string());
  if (op == "extname") {
    const std::string ext = p.extension().string();
    // Drops the dot: "a.tar.gz" gives "gz", and ".profile" has no extension. The empty case needs
    // its own branch, as substr(1) throws on an empty string.
    return Json(ext.empty() ? ext : ext.substr(1));
  }
  if (op == "is_absolute") return Json(p.is_absolute());
  // Works on the text alone: "a/../b" becomes "b" without a look at the disk, so symbolic links
  // are not followed.
  if (op == "normalize") return Json(p.lexically_normal().string());
  // A relative path is taken from the process's current directory.
  if (op == "resolve") return Json(fs::absolute(p).lexically_normal().string());
  return Error{"unknown path operation"};
}

void add_core_commands(CommandTable& table, WindowInspector& windows, PageEvents& events) {
  add_app_commands(table, events);
  add_event_commands(table, events);
  for (const std::string_view operation : kPathOperations) {
    table.add("path", operation, [operation](App& app, const Invocation& inv, const Reply& reply) {
      reply(path_command(operation, inv.args, app.context().identifier));
    });
  }
  for (const WindowQueryName& entry : window_queries()) {
    // Used below without a test, so every command in window_queries() must have the form
    // split_command accepts.
    const auto name = split_command(entry.command);
    table.add(name->group, name->operation,
              [&windows, query = entry.query](App&, const Invocation& inv, const Reply& reply) {
                // Looked up at each call by the caller's label, since the window may be gone by
                // the time a request runs.
                WindowState* state = windows.window_state(inv.caller.window_label);
                if (state == nullptr) {
                  reply(Error{"no such window"});
                  return;
                }
                reply(answer_window_query(query, *state, windows.window_labels(), inv.args));
              });
  }
  // Registered so that a permitted call gets this explanation rather than the refusal for an
  // unknown command.
  table.add("webview", "internal_toggle_devtools", [](App&, const Invocation&, const Reply& reply) {
    reply(Error{"this build has no developer tools"});
  });
  for (const char* group : {"image", "menu", "tray", "resources"}) {
    table.add_unavailable_group(group);
  }
}

CommandTable command_table(const PluginList& plugins, WindowInspector& windows,
                           PageEvents& events) {
  CommandTable table;
  // Core commands go in first; a plug-in that adds the same identifier replaces the core handler,
  // and a later plug-in replaces an earlier one.
  add_core_commands(table, windows, events);
  for (const auto& plugin : plugins.items()) plugin->add_commands(table);
  return table;
}

}  // namespace shell
