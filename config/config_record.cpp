/*
 * Reads JSON text into typed records, reporting the first mismatch as an error value rather than
 * an exception. Each parse function creates one Reader and pulls its fields through it in sequence
 * without checking in between: after a failed lookup the reader hands back an empty value and
 * remembers the problem. ok() is asked once at the end, so nothing read before that point may be
 * relied on until it has answered.
 */
#include "config/config_record.hpp"

namespace brivane {
namespace {

using shell::Error;
using Json = nlohmann::json;

// Walks a JSON object field by field, remembering the first problem met.
class Reader {
 public:
  explicit Reader(std::string what) : what_(std::move(what)) {}

  // A null pointer means a problem was recorded, whereas a permitted JSON null comes back as a
  // pointer to that null, so callers passing nullable must test both. The key has to be present
  // even when nullable. The result points into the given object and lives no longer than it.
  const Json* field(const Json& object, const char* key, Json::value_t type, bool nullable) {
    if (!object.is_object()) return fail(std::string("an object holding \"") + key + "\"");
    auto it = object.find(key);
    if (it == object.end()) return fail(std::string("\"") + key + "\"");
    if (it->is_null() && nullable) return &*it;
    if (it->type() != type) return fail(std::string("\"") + key + "\" of the right type");
    return &*it;
  }

  std::string text(const Json& object, const char* key) {
    const Json* v = field(object, key, Json::value_t::string, false);
    return v != nullptr ? v->get<std::string>() : std::string();
  }

  std::optional<std::string> optional_text(const Json& object, const char* key) {
    const Json* v = field(object, key, Json::value_t::string, true);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return v->get<std::string>();
  }

  std::vector<std::string> texts(const Json& object, const char* key) {
    std::vector<std::string> out;
    const Json* v = field(object, key, Json::value_t::array, false);
    if (v == nullptr) return out;
    for (const auto& item : *v) {
      if (!item.is_string()) {
        fail(std::string("\"") + key + "\" to hold only texts");
        return {};
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }

  const Json& object(const Json& parent, const char* key) {
    // Stands in for a missing section so that reads inside it can go on; without "identity", the
    // later failure on "product_name" is dropped and the error still names "identity".
    static const Json kEmpty = Json::object();
    const Json* v = field(parent, key, Json::value_t::object, false);
    return v != nullptr ? *v : kEmpty;
  }

  // Takes a value of whatever type, but the key must exist; an explicit null gives nullopt without
  // counting as a problem.
  std::optional<Json> optional_value(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
      fail(std::string("\"") + key + "\"");
      return std::nullopt;
    }
    const Json& v = object.at(key);
    if (v.is_null()) return std::nullopt;
    return v;
  }

  bool ok() const { return problem_.empty(); }
  Error error() const { return Error{what_ + ": expected " + problem_}; }

 private:
  const Json* fail(std::string problem) {
    // An empty problem_ doubles as the success state, so each message passed here must be
    // non-empty.
    if (problem_.empty()) problem_ = std::move(problem);
    return nullptr;
  }
  std::string what_;
  std::string problem_;
};

}  // namespace

const nlohmann::json* ConfigRecord::plugin_settings(std::string_view plugin) const {
  if (!plugins.is_object()) return nullptr;
  auto it = plugins.find(std::string(plugin));
  // The pointer refers into this record, so it must not be used once plugins is replaced or
  // destroyed.
  return it != plugins.end() ? &*it : nullptr;
}

shell::Result<ConfigRecord> parse_config_record(std::string_view text) {
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Valid JSON that is not an object, such as [], gets past this and fails at the first field
  // read.
  if (doc.is_discarded()) return Error{"configuration record: not valid JSON"};
  Reader r("configuration record");
  ConfigRecord record;
  const Json& identity = r.object(doc, "identity");
  record.product_name = r.text(identity, "product_name");
  record.version = r.text(identity, "version");
  record.identifier = r.text(identity, "identifier");
  record.main_executable_name = r.optional_text(identity, "main_executable_name");

  const Json& front_end = r.object(doc, "front_end");
  const Json& source = r.object(front_end, "source");
  record.front_end_directory = r.text(source, "directory");
  record.development_url = r.optional_text(front_end, "development_url");

  const Json& app = r.object(doc, "application");
  // The main window is made by the application's own code, never from the record;
  // a "windows" list is only checked for its type.
  (void)r.field(app, "windows", Json::value_t::array, false);
  record.tray_icon = r.optional_value(app, "tray_icon");
  record.content_security_policy = r.optional_text(app, "content_security_policy");
  record.development_content_security_policy =
      r.optional_text(app, "development_content_security_policy");
  record.custom_response_headers = r.optional_value(app, "custom_response_headers");
  record.page_isolation = r.text(app, "page_isolation");
  record.capabilities = r.texts(app, "capabilities");

  const Json& packaging = r.object(doc, "packaging");
  record.icons = r.texts(packaging, "icons");
  record.macos_minimum_system_version = r.text(packaging, "macos_minimum_system_version");

  record.plugins = r.object(doc, "plugins");
  // Comes before the value check below, since a missing page_isolation reads as an empty text and
  // would be reported as a wrong value.
  if (!r.ok()) return r.error();
  if (record.page_isolation != "plain" && record.page_isolation != "isolated") {
    return Error{"configuration record: page_isolation must be \"plain\" or \"isolated\""};
  }
  return record;
}

shell::Result<shell::PackageInfo> parse_package_info(std::string_view text) {
  const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Error{"package information: not valid JSON"};
  Reader r("package information");
  shell::PackageInfo info;
  info.name = r.text(doc, "name");
  const std::string version = r.text(doc, "version");
  info.authors = r.text(doc, "authors");
  info.description = r.text(doc, "description");
  info.package_name = r.text(doc, "package_name");
  // A missing version is reported here; otherwise its empty text would go on to parse_version.
  if (!r.ok()) return r.error();
  auto parsed = shell::parse_version(version);
  if (!parsed) return Error{"package information: \"" + version + "\" is not a semantic version"};
  info.version = std::move(*parsed);
  return info;
}

}  // namespace brivane
