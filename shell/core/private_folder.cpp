#include "shell/core/private_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "shell/core/platform.hpp"

namespace shell {
namespace {

Error failure(const std::string& what, const std::string& path) {
  return Error{platform::errno_text(what + " " + path, errno)};
}

}  // namespace

ApplicationFolders application_folders(const std::string& data_home, const std::string& cache_home,
                                       const std::string& identifier) {
  const auto inside = [&identifier](std::string home) {
    if (home.empty() || home.back() != '/') home += '/';
    return home + identifier;
  };
  return {inside(data_home), inside(cache_home)};
}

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
  // Opened without following a link in its place, and checked and narrowed through
  // the descriptor: what is changed is what was checked, also in a shared place.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } const folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (folder.fd < 0) {
    // A link in its place gives ENOTDIR or ELOOP, as the flags are tested.
    const int error = errno;
    struct stat link {};
    if ((error == ENOTDIR || error == ELOOP) && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      return Error{"the folder is a symbolic link: " + path};
    }
    if (error == ENOTDIR) return Error{"not a folder: " + path};
    errno = error;
    return failure("cannot open the folder", path);
  }
  struct stat info {};
  if (::fstat(folder.fd, &info) != 0) return failure("cannot read", path);
  if (info.st_uid != ::geteuid()) return Error{"the folder belongs to another user: " + path};
  if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.fd, 0700) != 0) {
    return failure("cannot make private the folder", path);
  }
  return success();
}

}  // namespace shell
