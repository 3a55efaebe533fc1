/*
 * Keeps the user's allow and deny answers per origin and permission, and turns them into JSON text
 * and back. Origins are reduced to one key form by key_of() on the way in and on lookup, so
 * different spellings of an origin share their answers, and opaque origins are never stored. The
 * two file functions at the end know nothing of the answers: one replaces a file in a single step,
 * the other reads one whole.
 */
#include "shell/core/permission_decisions.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "shell/core/origin.hpp"
#include "shell/core/json_text.hpp"
#include "shell/core/platform.hpp"
#include "shell/core/private_folder.hpp"
#include "url/url.hpp"

namespace shell {
namespace {

struct PermissionKey {
  PagePermission permission;
  std::string_view key;
};

// These words are what the stored file contains. Changing one makes parse() skip the answers saved
// under the old word.
constexpr std::array<PermissionKey, 8> kPermissions{{
    {PagePermission::kNotifications, "notifications"},
    {PagePermission::kGeolocation, "geolocation"},
    {PagePermission::kCamera, "camera"},
    {PagePermission::kMicrophone, "microphone"},
    {PagePermission::kScreen, "screen"},
    {PagePermission::kClipboardRead, "clipboard-read"},
    {PagePermission::kPointerLock, "pointer-lock"},
    {PagePermission::kProtectedMedia, "protected-media"},
}};

// An origin as the file keys it, or "" for an opaque one.
std::string key_of(std::string_view origin) { return origin_of(origin).value_or(""); }

// A folder that is there is left as it is; a missing one is made private.
Result<void> make_folders(const std::string& folder) {
  struct stat info;
  if (folder.empty() || ::stat(folder.c_str(), &info) == 0) return success();
  return make_private_folder(folder);
}

}  // namespace

std::string_view permission_key(PagePermission permission) {
  for (const auto& entry : kPermissions) {
    if (entry.permission == permission) return entry.key;
  }
  // Reached only by a value that has no row in the table. A new permission needs its own row, or
  // it would be written under the first row's key.
  return kPermissions.front().key;
}

std::optional<PagePermission> permission_from_key(std::string_view key) {
  for (const auto& entry : kPermissions) {
    if (entry.key == key) return entry.permission;
  }
  return std::nullopt;
}

// Reads leniently: text that is not a JSON object gives an empty set, and an unusable origin,
// permission name or answer is skipped without losing the rest. A skipped answer counts as not
// given, so lookup() says kAsk for it.
PermissionDecisions PermissionDecisions::parse(std::string_view text) {
  PermissionDecisions decisions;
  const auto json = parse_json_text(text);
  if (!json || !json->is_object()) return decisions;
  for (const auto& [origin, answers] : json->items()) {
    const std::string key = key_of(origin);
    if (key.empty() || !answers.is_object()) continue;
    for (const auto& [name, answer] : answers.items()) {
      auto permission = permission_from_key(name);
      if (!permission || !answer.is_string()) continue;
      const auto& value = answer.get_ref<const std::string&>();
      if (value == "allow" || value == "deny") {
        // The origin's entry is created only here, once an answer is known to be good, so an
        // origin without usable answers leaves no trace. Two spellings of one origin merge, and
        // the answer read later wins.
        decisions.answers_[key][*permission] = value == "allow";
      }
    }
  }
  return decisions;
}

std::string PermissionDecisions::serialize() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [origin, answers] : answers_) {
    // The reference is good only until the next origin is added to json, which may move the stored
    // values; it is used within this round alone.
    auto& entry = json[origin] = nlohmann::ordered_json::object();
    for (const auto& [permission, allowed] : answers) {
      entry[std::string(permission_key(permission))] = allowed ? "allow" : "deny";
    }
  }
  return json.dump(2) + "\n";
}

PermissionAnswer PermissionDecisions::lookup(std::string_view origin,
                                             std::span<const PagePermission> asked) const {
  // An opaque origin gives an empty key, which parse() and record() never store, so it ends up at
  // kAsk.
  auto entry = answers_.find(key_of(origin));
  if (asked.empty() || entry == answers_.end()) return PermissionAnswer::kAsk;
  bool all_allowed = true;
  for (PagePermission permission : asked) {
    auto answer = entry->second.find(permission);
    if (answer == entry->second.end()) {
      // No early return here, because a later permission may still be denied. With the camera
      // unanswered and the microphone denied the result is kDeny; with the microphone allowed it
      // is kAsk.
      all_allowed = false;
    } else if (!answer->second) {
      return PermissionAnswer::kDeny;
    }
  }
  return all_allowed ? PermissionAnswer::kAllow : PermissionAnswer::kAsk;
}

void PermissionDecisions::record(std::string_view origin, std::span<const PagePermission> asked,
                                 bool allowed) {
  const std::string key = key_of(origin);
  if (key.empty()) return;
  // A new answer replaces the earlier one for the same permission; an empty `asked` adds no entry
  // for the origin.
  for (PagePermission permission : asked) answers_[key][permission] = allowed;
}

std::vector<std::string> PermissionDecisions::origins(PagePermission permission,
                                                      bool allowed) const {
  std::vector<std::string> found;
  for (const auto& [origin, answers] : answers_) {
    auto answer = answers.find(permission);
    // An origin that was never asked for this permission appears in neither the allowed nor the
    // denied list.
    if (answer != answers.end() && answer->second == allowed) found.push_back(origin);
  }
  return found;
}

Result<void> write_file_atomically(const std::string& path, std::string_view contents) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (auto made = make_folders(folder); !made) return made;
  // The temporary file sits beside the target because rename() cannot cross file systems.
  // mkstemp() writes the real name over the Xs, so `temp` is the name to rename or unlink
  // afterwards.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{platform::errno_text("cannot write " + path, errno)};
  // The contents are flushed before the rename, so that a crash does not leave the new name on a
  // file whose data never reached the disk.
  const bool written =
      ::fchmod(fd, 0600) == 0 && platform::write_all(fd, contents) && ::fsync(fd) == 0;
  const int error = errno;  // of the step that failed
  ::close(fd);
  // A failed write skips the rename, and the old file stays as it was.
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    // errno is rename()'s only if the rename was tried; it is read before unlink() can overwrite
    // it.
    const int failure = written ? errno : error;
    ::unlink(temp.c_str());
    return Error{platform::errno_text("cannot write " + path, failure)};
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return success();
}

// An empty file gives an empty string, while one that cannot be opened gives nullopt.
std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace shell
