// The page permission set: which native operations a page may ask for, decided per
// request from the operation identifier ("plugin:" + group + "|" + operation), the
// calling window and web view, and whether the calling page is local. (A site's web
// permissions, which the user answers, are SitePermission: permission_decisions.hpp.)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"

namespace shell {

enum class PageKind { kLocal, kRemote };

// One grant of an operation.
struct AclEntry {
  PageKind context = PageKind::kLocal;
  std::string remote_url_pattern;             // glob over the page URL; kRemote only
  std::vector<std::string> window_patterns;   // globs over the window label
  std::vector<std::string> webview_patterns;  // globs over the web-view label
  std::optional<std::uint32_t> scope;         // key into PermissionTables::operation_scopes
  friend bool operator==(const AclEntry&, const AclEntry&) = default;
};

struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  friend bool operator==(const ScopeLists&, const ScopeLists&) = default;
};

using AclTable = std::map<std::string, std::vector<AclEntry>, std::less<>>;

struct PermissionTables {
  AclTable allowed;  // by operation identifier
  AclTable denied;   // by operation identifier; a match here overrides any grant
  std::map<std::uint32_t, ScopeLists> operation_scopes;
  std::map<std::string, ScopeLists, std::less<>> group_scopes;  // by group, e.g. "opener"
};

struct PageRequest {
  std::string_view command;  // "plugin:<group>|<operation>"
  std::string_view window_label;
  std::string_view webview_label;
  // Established by the bridge from what it knows of the calling web view, never from
  // anything the page sends.
  PageKind page_kind = PageKind::kRemote;
  std::string_view page_url;
};

// What a granted request carries into the operation.
struct Grant {
  std::vector<AclEntry> entries;             // the grants that matched
  std::vector<ScopeLists> operation_scopes;  // of those entries
  ScopeLists group_scope;                    // of the operation's group
};

class PermissionSet {
 public:
  explicit PermissionSet(PermissionTables tables) : tables_(std::move(tables)) {}

  // The grant, or the refusal "Command <identifier> not allowed by ACL".
  Result<Grant> decide(const PageRequest& request) const;

  // Empty lists for a group without a group-wide scope.
  const ScopeLists& group_scope(std::string_view group) const;

  const PermissionTables& tables() const { return tables_; }

 private:
  PermissionTables tables_;
};

// Whole-text, case-sensitive match. "*" matches any run of characters, "/" included;
// every other character matches only itself.
bool glob_match(std::string_view pattern, std::string_view text);

// The group of "plugin:<group>|<operation>"; nullopt for an identifier of another form.
std::optional<std::string_view> operation_group(std::string_view identifier);

// A page is local when the application served it itself: its URL has the local page
// scheme and host (shell/core/page_set.hpp).
bool is_local_page_url(std::string_view page_url, std::string_view local_scheme);
PageKind classify_page_url(std::string_view page_url, std::string_view local_scheme);

// The open-URL scope: allowed when the URL text matches the "url" glob of at least
// one allow object and of no deny object; otherwise "Not allowed to open url <url>".
Result<void> check_open_url_scope(const ScopeLists& scope, std::string_view url);

}  // namespace shell
