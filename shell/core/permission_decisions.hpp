// What the user answered when a page of the web application asked for a
// permission: asked once, kept in a small JSON file across restarts.
//
// The file maps an origin to its answers, one per permission:
//   {"https://app.example": {"notifications": "allow", "camera": "deny"}}
// The user changes or forgets them in the Site Permissions window; a forgotten
// answer is asked for again. What the file holds that this version does not know
// (a permission or an answer of a later version, an entry of another shape) is
// written back as it was.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace shell {

// A web permission a site asks for (notifications, location, the camera...), which the
// user answers in a prompt or in Site Permissions. Not the page permission set
// (permissions.hpp), which is a page's right to call a native command.
enum class SitePermission {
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
std::string_view permission_key(SitePermission permission);
std::optional<SitePermission> permission_from_key(std::string_view key);

enum class PermissionAnswer { kAsk, kAllow, kDeny };

// One remembered answer: `origin` was allowed `permission`, or denied it.
struct RememberedAnswer {
  std::string origin;
  SitePermission permission;
  bool allowed;
  friend bool operator==(const RememberedAnswer&, const RememberedAnswer&) = default;
};

class PermissionDecisions {
 public:
  // Reads the file's text. A damaged file (one that is not a JSON object) counts as
  // empty, so the user is asked again rather than a page let through, and says so in
  // damaged(); entries it does not know are kept for serialize().
  static PermissionDecisions parse(std::string_view text);
  // The file's text, in time linear in the entries: origins in order, then each
  // origin's answers in the order of SitePermission, then what was not understood.
  std::string serialize() const;
  // The text parsed was not whitespace alone and not a JSON object: whoever writes
  // the file over it keeps it aside first.
  bool damaged() const { return damaged_; }

  // Allow when every permission asked was allowed, deny when any was denied, else
  // ask.
  PermissionAnswer lookup(std::string_view origin, std::span<const SitePermission> asked) const;
  void record(std::string_view origin, std::span<const SitePermission> asked, bool allowed);

  // Origins whose answer for `permission` is `allowed`.
  std::vector<std::string> origins(SitePermission permission, bool allowed) const;

  // Every answer, by origin and then permission in the file's order.
  std::vector<RememberedAnswer> all() const;
  // Changes an answer that is remembered; false when there is none to change, since
  // only a page's own request makes one.
  bool change(std::string_view origin, SitePermission permission, bool allowed);
  // Forgets an answer, so the page is asked again; false when there was none.
  bool forget(std::string_view origin, SitePermission permission);

 private:
  std::map<std::string, std::map<SitePermission, bool>, std::less<>> answers_;
  // Not understood, as they were: an origin's answers of names or values this version
  // does not know, in the file's order, and top-level entries whose key is no origin
  // or whose value is no object.
  std::map<std::string, nlohmann::json, std::less<>> unknown_answers_;
  std::map<std::string, nlohmann::json, std::less<>> unknown_entries_;
  bool damaged_ = false;
};

}  // namespace shell
