/*
 * Decides whether a page may run a native operation and whether a given URL may be opened.
 * decide() goes through the operation's denied entries first, then gathers the allowed entries
 * that match, with their scopes and the scope of the operation's group, into a Grant.
 * check_open_url_scope() tests a URL against such scope lists. Patterns are compared by
 * glob_match(), and the tables are only read.
 */
#include "shell/core/permissions.hpp"

#include "shell/core/bridge.hpp"
#include "shell/core/page_set.hpp"
#include "url/url.hpp"

namespace shell {

namespace {

bool any_glob_matches(const std::vector<std::string>& patterns, std::string_view text) {
  for (const std::string& pattern : patterns) {
    if (glob_match(pattern, text)) return true;
  }
  return false;
}

// The kind of page must fit, and for a remote page its URL too; after that either the window label
// or the web-view label is enough. An entry without patterns for either label matches nothing.
bool entry_matches(const AclEntry& entry, const PageRequest& request) {
  if (entry.context != request.page_kind) return false;
  if (entry.context == PageKind::kRemote &&
      !glob_match(entry.remote_url_pattern, request.page_url)) {
    return false;
  }
  return any_glob_matches(entry.window_patterns, request.window_label) ||
         any_glob_matches(entry.webview_patterns, request.webview_label);
}

const std::vector<AclEntry>* entries_for(const AclTable& table, std::string_view operation) {
  const auto it = table.find(operation);
  return it == table.end() ? nullptr : &it->second;
}

// The "url" field of a scope object; objects without a text "url" match nothing.
bool scope_object_matches(const nlohmann::json& object, std::string_view url) {
  if (!object.is_object()) return false;
  const auto it = object.find("url");
  if (it == object.end() || !it->is_string()) return false;
  return glob_match(it->get_ref<const std::string&>(), url);
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy with one backtrack point: on a mismatch, let the last "*" swallow one more
  // character. Linear in practice, O(pattern * text) at worst.
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star;  // position in pattern just after the last "*"
  std::size_t star_text = 0;        // text position that "*" was last tried from
  while (t < text.size()) {
    // Tested before the equal-character case, so a "*" in the pattern is a wildcard even when the
    // text has a "*" there.
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star) {
      // With "a*bc" against "abxbc" the "*" first takes nothing, "b" matches and "c" fails on "x";
      // the "*" then takes "b", then "bx", and the rest matches.
      p = *star;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string_view> operation_group(std::string_view identifier) {
  const auto name = split_command(identifier);
  if (!name) return std::nullopt;
  return name->group;
}

// A URL that does not parse is not local, and with an empty local_scheme none is;
// classify_page_url() then calls the page remote.
bool is_local_page_url(std::string_view page_url, std::string_view local_scheme) {
  const auto parsed = url::parse(page_url);
  return parsed && !local_scheme.empty() && parsed->scheme() == local_scheme &&
         parsed->hostname() == kLocalPageHost;
}

PageKind classify_page_url(std::string_view page_url, std::string_view local_scheme) {
  return is_local_page_url(page_url, local_scheme) ? PageKind::kLocal : PageKind::kRemote;
}

// kNone is static because a reference to it is returned.
const ScopeLists& PermissionSet::group_scope(std::string_view group) const {
  static const ScopeLists kNone;
  const auto it = tables_.group_scopes.find(group);
  return it == tables_.group_scopes.end() ? kNone : it->second;
}

Result<Grant> PermissionSet::decide(const PageRequest& request) const {
  Error refusal{acl_refusal(request.command)};

  if (const auto* denied = entries_for(tables_.denied, request.command)) {
    for (const AclEntry& entry : *denied) {
      if (entry_matches(entry, request)) return refusal;
    }
  }

  Grant grant;
  if (const auto* allowed = entries_for(tables_.allowed, request.command)) {
    for (const AclEntry& entry : *allowed) {
      if (!entry_matches(entry, request)) continue;
      grant.entries.push_back(entry);
      if (entry.scope) {
        // A grant whose scope is missing is not granted unrestricted.
        const auto scope = tables_.operation_scopes.find(*entry.scope);
        // One matching entry with a missing scope refuses the whole request, even when other
        // entries matched.
        if (scope == tables_.operation_scopes.end()) return refusal;
        grant.operation_scopes.push_back(scope->second);
      }
    }
  }
  if (grant.entries.empty()) return refusal;

  if (const auto group = operation_group(request.command)) {
    grant.group_scope = group_scope(*group);
  }
  return grant;
}

Result<void> check_open_url_scope(const ScopeLists& scope, std::string_view url) {
  bool allowed = false;
  for (const nlohmann::json& object : scope.allow) {
    allowed = allowed || scope_object_matches(object, url);
  }
  // Runs after the allow list so that a deny match wins: with allow "https:*" and deny "*.zip",
  // "https:a.zip" is refused. An empty allow list refuses every URL.
  for (const nlohmann::json& object : scope.deny) {
    allowed = allowed && !scope_object_matches(object, url);
  }
  if (allowed) return success();
  return Error{"Not allowed to open url " + std::string(url)};
}

}  // namespace shell
