/*
 * Holds permission answers per origin in memory and converts them from and to JSON text; no file
 * is opened here. parse() sorts what it reads into three maps: answers it understands, other
 * answers of a valid origin, and whole entries it cannot take, which serialize() merges again.
 * Queries and edits work on the understood answers, and those given an origin reduce it with the
 * same key_of() that parse() uses, so spellings with the same key share one entry. An origin stays
 * in answers_ only while it has at least one answer.
 */
#include "shell/core/permission_decisions.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "shell/core/origin.hpp"
#include "shell/core/json_text.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

struct PermissionKey {
  SitePermission permission;
  std::string_view key;
};

// Read in both directions, so each enumerator needs a row and each key must be unique. The keys
// are what stored files contain: after renaming one, parse() would treat the old answers as
// unknown and the user would be asked again.
constexpr std::array<PermissionKey, 8> kPermissions{{
    {SitePermission::kNotifications, "notifications"},
    {SitePermission::kGeolocation, "geolocation"},
    {SitePermission::kCamera, "camera"},
    {SitePermission::kMicrophone, "microphone"},
    {SitePermission::kScreen, "screen"},
    {SitePermission::kClipboardRead, "clipboard-read"},
    {SitePermission::kPointerLock, "pointer-lock"},
    {SitePermission::kProtectedMedia, "protected-media"},
}};

// An origin as the file keys it, or "" for an opaque one.
std::string key_of(std::string_view origin) { return origin_of(origin).value_or(""); }

}  // namespace

std::string_view permission_key(SitePermission permission) {
  for (const auto& entry : kPermissions) {
    if (entry.permission == permission) return entry.key;
  }
  // Reached only for a value without a row; the result is then a real key, "notifications", so a
  // new enumerator missing from the table would be written under that name.
  return kPermissions.front().key;
}

std::optional<SitePermission> permission_from_key(std::string_view key) {
  for (const auto& entry : kPermissions) {
    if (entry.key == key) return entry.permission;
  }
  return std::nullopt;
}

PermissionDecisions PermissionDecisions::parse(std::string_view text) {
  PermissionDecisions decisions;
  // Blank text is an empty set of answers, not damage, so damaged() stays false for it.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return decisions;
  auto json = parse_json_text(text);
  if (!json || !json->is_object()) {
    decisions.damaged_ = true;
    return decisions;
  }
  for (auto& [origin, answers] : json->items()) {
    const std::string key = key_of(origin);
    if (key.empty() || !answers.is_object()) {
      // Kept under the spelling found in the text, since there may be no origin to reduce it to.
      decisions.unknown_entries_[origin] = std::move(answers);
      continue;
    }
    for (auto& [name, answer] : answers.items()) {
      const auto permission = permission_from_key(name);
      // The type is checked first so that a value such as true or 3 gives null here and ends up
      // among the unknown answers.
      const std::string* value = answer.is_string() ? answer.get_ptr<const std::string*>() : nullptr;
      if (permission && value != nullptr && (*value == "allow" || *value == "deny")) {
        // With {"camera": "allow", "screen": "later", "midi": "deny"}, camera is stored as true,
        // while screen (unknown value) and midi (unknown name) go to unknown_answers_.
        decisions.answers_[key][*permission] = *value == "allow";
      } else {
        decisions.unknown_answers_[key][name] = std::move(answer);
      }
    }
  }
  return decisions;
}

namespace {

// A JSON string; what a file held is written back whatever its bytes.
void append_string(std::string& out, std::string_view text) {
  // The default error handler of dump() throws on text that is not UTF-8; this one writes
  // replacement characters instead.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `value` as dump(2) writes it, moved right by `indent` spaces after its first line.
void append_value(std::string& out, const nlohmann::json& value, std::size_t indent) {
  // Line breaks inside JSON strings are escaped by dump(), so each '\n' in this text is layout and
  // can safely take the margin. With indent 4, the members of an object land 6 spaces in and its
  // closing brace 4.
  const std::string text =
      value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string margin(indent, ' ');
  for (char c : text) {
    out += c;
    if (c == '\n') out += margin;
  }
}

// One "key": value member of an object whose members are `indent` spaces in.
void open_member(std::string& out, bool& first, std::size_t indent, std::string_view key) {
  // The comma is written before a member, so all calls for one object must share the same flag.
  out += first ? "\n" : ",\n";
  first = false;
  out.append(indent, ' ');
  append_string(out, key);
  out += ": ";
}

}  // namespace

// Written by hand: an ordered JSON object finds each key it inserts by a linear
// search, which made every answer cost time in the square of the entries.
std::string PermissionDecisions::serialize() const {
  static const std::map<SitePermission, bool> kNoAnswers;
  std::string out = "{";
  bool first = true;
  auto answer = answers_.begin();
  auto unknown = unknown_answers_.begin();
  // With answers for a and c and unknown answers for b and c, the passes write a, b, then c once
  // with both parts; equal keys set both flags and advance both iterators.
  while (answer != answers_.end() || unknown != unknown_answers_.end()) {
    // The two maps in one pass, in the order of their keys.
    const bool take_answer =
        answer != answers_.end() && (unknown == unknown_answers_.end() || answer->first <= unknown->first);
    const bool take_unknown =
        unknown != unknown_answers_.end() && (answer == answers_.end() || unknown->first <= answer->first);
    const std::string& origin = take_answer ? answer->first : unknown->first;
    const auto& known = take_answer ? answer->second : kNoAnswers;
    open_member(out, first, 2, origin);
    out += "{";
    bool first_answer = true;
    for (const auto& [permission, allowed] : known) {
      open_member(out, first_answer, 4, permission_key(permission));
      out += allowed ? "\"allow\"" : "\"deny\"";
    }
    if (take_unknown) {
      for (const auto& [name, value] : unknown->second.items()) {
        open_member(out, first_answer, 4, name);
        append_value(out, value, 4);
      }
    }
    out += first_answer ? "}" : "\n  }";
    if (take_answer) ++answer;
    if (take_unknown) ++unknown;
  }
  // Such a key can be a valid origin whose value was no object, such as 5. Once record() stores an
  // answer for it, writing both would repeat the key in the output.
  for (const auto& [key, value] : unknown_entries_) {
    // An origin with answers of its own takes the key.
    if (answers_.contains(key) || unknown_answers_.contains(key)) continue;
    open_member(out, first, 2, key);
    append_value(out, value, 2);
  }
  out += first ? "}\n" : "\n}\n";
  return out;
}

// A missing answer does not end the loop, because a later denial still decides: camera unanswered
// and microphone denied gives kDeny. An opaque origin has the key "", which is not stored, so it
// gives kAsk.
PermissionAnswer PermissionDecisions::lookup(std::string_view origin,
                                             std::span<const SitePermission> asked) const {
  auto entry = answers_.find(key_of(origin));
  if (asked.empty() || entry == answers_.end()) return PermissionAnswer::kAsk;
  bool all_allowed = true;
  for (SitePermission permission : asked) {
    auto answer = entry->second.find(permission);
    if (answer == entry->second.end()) {
      all_allowed = false;
    } else if (!answer->second) {
      return PermissionAnswer::kDeny;
    }
  }
  return all_allowed ? PermissionAnswer::kAllow : PermissionAnswer::kAsk;
}

void PermissionDecisions::record(std::string_view origin, std::span<const SitePermission> asked,
                                 bool allowed) {
  const std::string key = key_of(origin);
  if (key.empty()) return;
  auto unknown = unknown_answers_.find(key);
  for (SitePermission permission : asked) {
    answers_[key][permission] = allowed;
    // This answer replaces whatever a later version had kept under the same name.
    if (unknown != unknown_answers_.end()) unknown->second.erase(std::string(permission_key(permission)));
  }
  // An emptied object left here would make serialize() write the origin with {} after forget()
  // removed its last answer.
  if (unknown != unknown_answers_.end() && unknown->second.empty()) unknown_answers_.erase(unknown);
}

// An origin with no answer for the permission is in neither the allowed nor the denied list.
std::vector<std::string> PermissionDecisions::origins(SitePermission permission,
                                                      bool allowed) const {
  std::vector<std::string> found;
  for (const auto& [origin, answers] : answers_) {
    auto answer = answers.find(permission);
    if (answer != answers.end() && answer->second == allowed) found.push_back(origin);
  }
  return found;
}

std::vector<RememberedAnswer> PermissionDecisions::all() const {
  std::vector<RememberedAnswer> found;
  for (const auto& [origin, answers] : answers_) {
    for (const auto& [permission, allowed] : answers) found.push_back({origin, permission, allowed});
  }
  return found;
}

// Uses find() rather than operator[], so a failed change leaves no new origin or answer behind.
bool PermissionDecisions::change(std::string_view origin, SitePermission permission,
                                 bool allowed) {
  auto entry = answers_.find(key_of(origin));
  if (entry == answers_.end()) return false;
  auto answer = entry->second.find(permission);
  if (answer == entry->second.end()) return false;
  answer->second = allowed;
  return true;
}

bool PermissionDecisions::forget(std::string_view origin, SitePermission permission) {
  auto entry = answers_.find(key_of(origin));
  if (entry == answers_.end() || entry->second.erase(permission) == 0) return false;
  // Dropping the emptied origin keeps serialize() from writing it as an empty object; its unknown
  // answers, if it has some, stay.
  if (entry->second.empty()) answers_.erase(entry);
  return true;
}

}  // namespace shell
