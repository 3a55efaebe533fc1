// Build-time resolver of the page permission set. Reads the capability and the
// permission catalogue (one JSON file per permission group), follows every permission
// reference down to operations and scopes, and writes C++ that defines
// brivane::resolved_permissions() and brivane::permission_catalogue().
//
//   brivane_permission_gen --output FILE.cpp --capability FILE.json GROUP.json...
//
// A group file offers, for each of its operations, "allow-<operation>" and
// "deny-<operation>"; scope-only permissions of its own; and its "default" set. Names
// in sets are local to the group unless they contain ":". Any unknown name, cycle,
// duplicate or unexpected field fails the build.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/cpp_literal.hpp"

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "brivane_permission_gen: " << message << "\n";
  std::exit(1);
}

json read_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) fail(path + ": not valid JSON");
  return value;
}

// Checks that `object` is an object with no fields but `allowed`.
void expect_fields(const json& object, const std::set<std::string>& allowed,
                   const std::string& where) {
  if (!object.is_object()) fail(where + ": expected an object");
  for (const auto& [key, value] : object.items()) {
    if (!allowed.contains(key)) fail(where + ": unexpected field \"" + key + "\"");
  }
}

const json& required(const json& object, const std::string& key, json::value_t type,
                     const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) fail(where + ": missing field \"" + key + "\"");
  if (it->type() != type) fail(where + ": field \"" + key + "\" has the wrong type");
  return *it;
}

std::vector<std::string> strings(const json& array, const std::string& where) {
  std::vector<std::string> out;
  for (const json& item : array) {
    if (!item.is_string()) fail(where + ": expected a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

struct ScopeLists {
  std::vector<json> allow;
  std::vector<json> deny;
};

// A permission proper: operations it allows or denies, or a scope for its group.
struct Definition {
  std::vector<std::string> allow;  // operation identifiers
  std::vector<std::string> deny;
  std::optional<std::string> scope_group;
  ScopeLists scope;
};

// A named set of other permissions.
struct Set {
  std::vector<std::string> members;  // full names
};

struct Group {
  std::string prefix;
  std::size_t operations = 0;
  std::size_t definitions = 0;
  std::vector<std::string> default_written;
};

struct Catalogue {
  std::vector<Group> groups;
  std::map<std::string, std::variant<Definition, Set>> permissions;  // by full name
  std::map<std::string, std::string> referrer;  // full name -> where it was written
};

std::string qualify(const std::string& prefix, const std::string& name) {
  return name.find(':') == std::string::npos ? prefix + ":" + name : name;
}

void add(Catalogue& catalogue, const std::string& name, std::variant<Definition, Set> value,
         const std::string& where) {
  if (!catalogue.permissions.emplace(name, std::move(value)).second) {
    fail(where + ": permission " + name + " is defined twice");
  }
}

ScopeLists read_scope(const json& scope, const std::string& where) {
  expect_fields(scope, {"allow", "deny"}, where);
  ScopeLists lists;
  for (const char* side : {"allow", "deny"}) {
    const json& items = required(scope, side, json::value_t::array, where);
    for (const json& item : items) {
      if (!item.is_object()) fail(where + ": scope entries must be objects");
      (std::string_view(side) == "allow" ? lists.allow : lists.deny).push_back(item);
    }
  }
  return lists;
}

void read_group(Catalogue& catalogue, const std::string& path) {
  const json file = read_json(path);
  expect_fields(
      file, {"identifier", "plugin", "description", "operations", "permissions", "default"}, path);
  Group group;
  group.prefix = required(file, "identifier", json::value_t::string, path).get<std::string>();
  std::optional<std::string> plugin;
  if (file.contains("plugin")) {
    plugin = required(file, "plugin", json::value_t::string, path).get<std::string>();
  }

  const auto operations = strings(required(file, "operations", json::value_t::array, path), path);
  if (!operations.empty() && !plugin) fail(path + ": operations need a \"plugin\"");
  for (const std::string& operation : operations) {
    const std::string identifier = "plugin:" + *plugin + "|" + operation;
    Definition allow;
    allow.allow.push_back(identifier);
    add(catalogue, group.prefix + ":allow-" + operation, std::move(allow), path);
    Definition deny;
    deny.deny.push_back(identifier);
    add(catalogue, group.prefix + ":deny-" + operation, std::move(deny), path);
    group.definitions += 2;
  }
  group.operations = operations.size();

  if (file.contains("permissions")) {
    for (const json& extra : required(file, "permissions", json::value_t::array, path)) {
      expect_fields(extra, {"identifier", "description", "scope"}, path);
      const std::string name =
          required(extra, "identifier", json::value_t::string, path).get<std::string>();
      if (name.find(':') != std::string::npos) fail(path + ": " + name + " must be a local name");
      if (!plugin) fail(path + ": scope permission " + name + " needs a \"plugin\"");
      Definition definition;
      definition.scope_group = *plugin;
      definition.scope = read_scope(required(extra, "scope", json::value_t::object, path), path);
      add(catalogue, group.prefix + ":" + name, std::move(definition), path);
      ++group.definitions;
    }
  }

  if (file.contains("default")) {
    const json& set = required(file, "default", json::value_t::object, path);
    expect_fields(set, {"description", "permissions"}, path + " default");
    group.default_written = strings(required(set, "permissions", json::value_t::array, path), path);
    Set members;
    for (const std::string& name : group.default_written) {
      members.members.push_back(qualify(group.prefix, name));
    }
    const std::string set_name = group.prefix + ":default";
    catalogue.referrer[set_name] = path;
    add(catalogue, set_name, std::move(members), path);
  }

  for (const Group& other : catalogue.groups) {
    if (other.prefix == group.prefix) fail(path + ": group " + group.prefix + " given twice");
  }
  catalogue.groups.push_back(std::move(group));
}

struct Resolution {
  std::set<std::string> allow;
  std::set<std::string> deny;
  std::map<std::string, ScopeLists> group_scopes;
  std::size_t scopes = 0;
  std::set<std::string> visited;  // a permission reached twice counts once
};

void resolve(const Catalogue& catalogue, const std::string& name, const std::string& referrer,
             Resolution& out, std::vector<std::string>& path) {
  const auto it = catalogue.permissions.find(name);
  if (it == catalogue.permissions.end()) {
    fail("unknown permission " + name + " (named by " + referrer + ")");
  }
  for (const std::string& on_path : path) {
    if (on_path == name) fail("permission " + name + " includes itself");
  }
  if (!out.visited.insert(name).second) return;

  if (const auto* set = std::get_if<Set>(&it->second)) {
    path.push_back(name);
    for (const std::string& member : set->members) resolve(catalogue, member, name, out, path);
    path.pop_back();
    return;
  }
  const auto& definition = std::get<Definition>(it->second);
  out.allow.insert(definition.allow.begin(), definition.allow.end());
  out.deny.insert(definition.deny.begin(), definition.deny.end());
  if (definition.scope_group) {
    ScopeLists& lists = out.group_scopes[*definition.scope_group];
    lists.allow.insert(lists.allow.end(), definition.scope.allow.begin(),
                       definition.scope.allow.end());
    lists.deny.insert(lists.deny.end(), definition.scope.deny.begin(), definition.scope.deny.end());
    ++out.scopes;
  }
}

Resolution resolve_all(const Catalogue& catalogue, const std::vector<std::string>& names,
                       const std::string& referrer) {
  Resolution out;
  std::vector<std::string> path;
  for (const std::string& name : names) resolve(catalogue, name, referrer, out, path);
  return out;
}

std::string literal(std::string_view text) { return tools::cpp_literal(text); }

// A C++ expression that builds `value`, so the program parses no JSON at run time.
std::string json_expression(const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      std::string out = "nlohmann::json::object({";
      for (const auto& [key, item] : value.items()) {
        out += "{" + literal(key) + ", " + json_expression(item) + "}, ";
      }
      return out + "})";
    }
    case json::value_t::array: {
      std::string out = "nlohmann::json::array({";
      for (const json& item : value) out += json_expression(item) + ", ";
      return out + "})";
    }
    case json::value_t::string:
      return "nlohmann::json(" + literal(value.get_ref<const std::string&>()) + ")";
    case json::value_t::boolean:
      return value.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
    case json::value_t::number_integer:
      return "nlohmann::json(std::int64_t{" + value.dump() + "})";
    case json::value_t::number_unsigned:
      return "nlohmann::json(std::uint64_t{" + value.dump() + "u})";
    case json::value_t::number_float:
      return "nlohmann::json(" + value.dump() + ")";
    default:
      return "nlohmann::json(nullptr)";
  }
}

void write_patterns(std::ostringstream& out, const char* field,
                    const std::vector<std::string>& patterns) {
  out << "  entry." << field << " = {";
  for (std::size_t i = 0; i < patterns.size(); ++i) out << (i ? ", " : "") << literal(patterns[i]);
  out << "};\n";
}

void write_table(std::ostringstream& out, const char* name, const std::set<std::string>& ids) {
  if (ids.empty()) {
    out << "  // tables." << name << ": none.\n";
    return;
  }
  out << "  for (const char* id : {";
  for (const std::string& id : ids) out << "\n           " << literal(id) << ",";
  out << "}) {\n"
      << "    tables." << name << ".emplace(id, entries);\n  }\n";
}

std::string generate(const Catalogue& catalogue, const std::vector<std::string>& windows,
                     const std::vector<std::string>& webviews, const Resolution& resolved) {
  std::ostringstream out;
  out << "// Generated by brivane_permission_gen. Do not edit.\n"
      << "#include <cstdint>\n#include <memory>\n#include <span>\n#include <string_view>\n"
      << "#include <utility>\n#include <vector>\n\n"
      << "#include <nlohmann/json.hpp>\n\n"
      << "#include \"config/permissions/resolved_permissions.hpp\"\n"
      << "#include \"shell/core/permissions.hpp\"\n\n"
      << "namespace brivane {\n\n";

  out << "std::shared_ptr<const shell::PermissionSet> resolved_permissions() {\n"
      << "  // Every operation the capability reaches gets the capability's one entry.\n"
      << "  shell::AclEntry entry;\n"
      << "  entry.context = shell::PageKind::kLocal;\n";
  write_patterns(out, "window_patterns", windows);
  write_patterns(out, "webview_patterns", webviews);
  out << "  const std::vector<shell::AclEntry> entries{entry};\n\n"
      << "  shell::PermissionTables tables;\n";
  write_table(out, "allowed", resolved.allow);
  write_table(out, "denied", resolved.deny);
  for (const auto& [group, lists] : resolved.group_scopes) {
    out << "  {\n    shell::ScopeLists& scope = tables.group_scopes[" << literal(group) << "];\n";
    for (const json& item : lists.allow)
      out << "    scope.allow.push_back(" << json_expression(item) << ");\n";
    for (const json& item : lists.deny)
      out << "    scope.deny.push_back(" << json_expression(item) << ");\n";
    out << "  }\n";
  }
  out << "  return std::make_shared<const shell::PermissionSet>(std::move(tables));\n}\n\n";

  out << "namespace {\n\n";
  for (std::size_t i = 0; i < catalogue.groups.size(); ++i) {
    const Group& group = catalogue.groups[i];
    if (group.default_written.empty()) continue;
    out << "constexpr std::string_view kDefault" << i << "[] = {";
    for (const std::string& name : group.default_written) out << "\n    " << literal(name) << ",";
    out << "\n};\n";
  }
  out << "\nconstexpr PermissionGroupSummary kGroups[] = {\n";
  for (std::size_t i = 0; i < catalogue.groups.size(); ++i) {
    const Group& group = catalogue.groups[i];
    std::size_t default_operations = 0;
    std::size_t default_scopes = 0;
    if (!group.default_written.empty()) {
      const Resolution defaults = resolve_all(catalogue, {group.prefix + ":default"}, group.prefix);
      default_operations = defaults.allow.size();
      default_scopes = defaults.scopes;
    }
    out << "    {" << literal(group.prefix) << ", " << group.operations << ", " << group.definitions
        << ", "
        << (group.default_written.empty() ? std::string("{}") : "kDefault" + std::to_string(i))
        << ", " << default_operations << ", " << default_scopes << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
      << "std::span<const PermissionGroupSummary> permission_catalogue() { return kGroups; }\n\n"
      << "}  // namespace brivane\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::string capability_path;
  std::vector<std::string> group_paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--output" || arg == "--capability") && i + 1 < argc) {
      (arg == "--output" ? output : capability_path) = argv[++i];
    } else if (arg.starts_with("--")) {
      fail("unknown option " + std::string(arg));
    } else {
      group_paths.emplace_back(arg);
    }
  }
  if (output.empty() || capability_path.empty() || group_paths.empty()) {
    fail("usage: --output FILE.cpp --capability FILE.json GROUP.json...");
  }

  Catalogue catalogue;
  for (const std::string& path : group_paths) read_group(catalogue, path);
  // Check every set of the catalogue, also those the capability does not reach.
  for (const Group& group : catalogue.groups) {
    if (!group.default_written.empty()) {
      resolve_all(catalogue, {group.prefix + ":default"}, group.prefix + ":default");
    }
  }

  const json capability = read_json(capability_path);
  // Remote origins are not offered: every grant is for local pages only.
  expect_fields(capability,
                {"identifier", "description", "windows", "webviews", "local", "permissions"},
                capability_path);
  required(capability, "identifier", json::value_t::string, capability_path);
  if (!required(capability, "local", json::value_t::boolean, capability_path).get<bool>()) {
    fail(capability_path + ": a capability must be for local pages");
  }
  const auto windows = strings(
      required(capability, "windows", json::value_t::array, capability_path), capability_path);
  const auto webviews =
      capability.contains("webviews")
          ? strings(required(capability, "webviews", json::value_t::array, capability_path),
                    capability_path)
          : std::vector<std::string>{};
  if (windows.empty() && webviews.empty()) fail(capability_path + ": names no window or web view");
  const auto names = strings(
      required(capability, "permissions", json::value_t::array, capability_path), capability_path);
  for (const std::string& name : names) {
    if (name.find(':') == std::string::npos) {
      fail(capability_path + ": permission " + name + " must be a full name");
    }
  }
  const Resolution resolved = resolve_all(catalogue, names, capability_path);

  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << generate(catalogue, windows, webviews, resolved);
    if (!out) fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) fail("cannot write " + output);
  return 0;
}
