// What the user answered when a page of the web application asked for a
// permission: asked once, kept in a small JSON file across restarts.
//
// The file maps an origin to its answers, one per permission:
//   {"https://app.example": {"notifications": "allow", "camera": "deny"}}
// The user changes or forgets them in the Site Permissions window; a forgotten
// answer is asked for again.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/result.hpp"

namespace shell {

enum class PagePermission {
  kNotifications,
  kGeolocation,
  kCamera,
  kMicrophone,
  kScreen,
  kClipboardRead,
  kPointerLock,
  kProtectedMedia,
};

// The key in the file ("notifications", "camera", ...).
std::string_view permission_key(PagePermission permission);
std::optional<PagePermission> permission_from_key(std::string_view key);

enum class PermissionAnswer { kAsk, kAllow, kDeny };

// One remembered answer: `origin` was allowed `permission`, or denied it.
struct RememberedAnswer {
  std::string origin;
  PagePermission permission;
  bool allowed;
  friend bool operator==(const RememberedAnswer&, const RememberedAnswer&) = default;
};

class PermissionDecisions {
 public:
  // Reads the file's text. Entries it does not know are dropped; a damaged file
  // counts as empty, so the user is asked again rather than a page let through.
  static PermissionDecisions parse(std::string_view text);
  std::string serialize() const;

  // Allow when every permission asked was allowed, deny when any was denied, else
  // ask.
  PermissionAnswer lookup(std::string_view origin, std::span<const PagePermission> asked) const;
  void record(std::string_view origin, std::span<const PagePermission> asked, bool allowed);

  // Origins whose answer for `permission` is `allowed`.
  std::vector<std::string> origins(PagePermission permission, bool allowed) const;

  // Every answer, by origin and then permission in the file's order.
  std::vector<RememberedAnswer> all() const;
  // Changes an answer that is remembered; false when there is none to change, since
  // only a page's own request makes one.
  bool change(std::string_view origin, PagePermission permission, bool allowed);
  // Forgets an answer, so the page is asked again; false when there was none.
  bool forget(std::string_view origin, PagePermission permission);

 private:
  std::map<std::string, std::map<PagePermission, bool>, std::less<>> answers_;
};

// Writes `contents` to `path` so that a reader sees either the old file or the new
// one whole, never a part: a temporary file beside it, flushed to disk, renamed
// over it. Missing folders are made (mode 0700); the file is private (0600).
Result<void> write_file_atomically(const std::string& path, std::string_view contents);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

}  // namespace shell
