#include "shell/core/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "shell/core/platform.hpp"

namespace shell {
namespace {

Error failure(const std::string& what, const std::string& path) {
  return Error{platform::errno_text(what + " " + path, errno)};
}

}  // namespace

Result<void> make_private_folder(const std::string& path) {
  if (path.empty()) return Error{"no folder named"};
  // Each missing ancestor, from the top down.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
      return failure("cannot create the folder", parent);
    }
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure("cannot create the folder", path);
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return failure("cannot read", path);
  if (!S_ISDIR(info.st_mode)) return Error{"not a folder: " + path};
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
    return failure("cannot make private the folder", path);
  }
  return success();
}

}  // namespace shell
