// The application's own folders hold the web view's cookies, site storage and
// cache: only the user may enter them.
#pragma once

#include <string>

#include "shell/core/result.hpp"

namespace shell {

// Makes `path` a folder only its owner may read, write or enter (0700), with any
// missing parents created the same way. A folder that exists already is narrowed
// to 0700; what it holds is then out of other users' reach through it. A folder of
// another user, or a symbolic link in its place, is refused: its owner could read
// what is written there, or the link would have another folder changed.
Result<void> make_private_folder(const std::string& path);

// Where the application keeps what the web engine stores for it: cookies and site
// storage under the user's data home, the caches under the cache home (the XDG base
// folders the backend reads), each in a folder named by the application's identifier.
// Both are made private before the engine opens them.
struct ApplicationFolders {
  std::string data;
  std::string cache;
};
ApplicationFolders application_folders(const std::string& data_home, const std::string& cache_home,
                                       const std::string& identifier);

}  // namespace shell
