/*
 * Names a download, gives it a folder to be written in and moves the finished file into place.
 * safe_file_name reduces the suggested name, make_download_workspace makes the folder, and
 * partial_file_name leaves room for the suffix of the file in progress. place_without_overwrite
 * then moves the result to the first numbered name not taken, and remove_download_workspace clears
 * up. The functions share no state beyond the paths they are given and the file system.
 */
#include "shell/core/download_name.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "shell/core/platform.hpp"

namespace shell {
namespace {

// Counted in bytes, not characters, which is why cuts have to respect UTF-8.
constexpr std::size_t kNameMax = 255;
constexpr unsigned kMaxTries = 10000;

bool is_trimmed(char c) { return c == ' ' || c == '.' || c == '\t'; }

// Where the extension starts: the last dot that is not the first character; a
// ".tar" before it belongs to it.
std::size_t extension_start(std::string_view name) {
  // "a.tar.gz" splits at 1, before ".tar.gz". ".bashrc" has no extension, and ".tar.gz" only
  // ".gz", since the stem must hold more than ".tar".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  const std::string_view stem = name.substr(0, dot);
  constexpr std::string_view kTar = ".tar";
  if (stem.size() > kTar.size() && stem.ends_with(kTar)) return dot - kTar.size();
  return dot;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The byte at the cut must not be a continuation byte (0x80 to 0xBF), so the cut moves back to
  // the start of its sequence: "aé" is three bytes, and a limit of 2 gives "a".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// `name` cut to `limit` bytes, its extension kept unless that is over half of it.
std::string fit_name(std::string name, std::size_t limit) {
  if (name.size() <= limit) return name;
  const std::string_view whole = name;
  std::string_view ext = whole.substr(extension_start(whole));
  // At a limit of 255 an extension over 127 bytes is cut like the rest of the name. Otherwise the
  // stem gives way: 300 bytes ending in ".csv" keep 251 of the stem.
  if (ext.size() > limit / 2) ext = {};
  const std::string_view stem =
      cut_utf8(whole.substr(0, whole.size() - ext.size()), limit - ext.size());
  return std::string(stem) + std::string(ext);
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and be dropped
    // as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name += c;
  }
  std::size_t first = 0;
  while (first < name.size() && is_trimmed(name[first])) ++first;
  std::size_t last = name.size();
  while (last > first && is_trimmed(name[last - 1])) --last;
  name = name.substr(first, last - first);
  // Names such as ".." end here, as trimming leaves nothing of them.
  if (name.empty()) return "download";
  // A name that starts with "-" reads as an option to the programs it is given to.
  if (name.front() == '-') name.insert(0, 1, '_');
  return fit_name(std::move(name), kNameMax);
}

std::string partial_file_name(std::string_view name) {
  // The suffix takes 11 bytes, so the name gets at most 244.
  return fit_name(std::string(name), kNameMax - kPartialSuffix.size());
}

std::string numbered_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const std::size_t ext = extension_start(name);
  const std::string mark = " (" + std::to_string(n) + ")";
  std::string_view stem = name.substr(0, ext);
  const std::string_view extension = name.substr(ext);
  // Still one file name: the mark takes from the stem, never the extension.
  if (stem.size() + mark.size() + extension.size() > kNameMax) {
    stem = cut_utf8(stem, kNameMax - mark.size() - std::min(extension.size(), kNameMax / 2));
  }
  return std::string(stem) + mark + std::string(extension);
}

Result<std::string> place_without_overwrite(const std::string& from, const std::string& folder,
                                            std::string_view name) {
  for (unsigned n = 0; n < kMaxTries; ++n) {
    const std::string target = join(folder, numbered_name(name, n));
    // The move itself finds out whether the name is taken. A separate test before it would leave a
    // gap in which another program could create the file.
    const int error = platform::move_no_replace(from.c_str(), target.c_str());
    if (error == 0) return target;
    // Only a taken name is worth another try; other errors end the loop at once.
    if (error != EEXIST) {
      return Error{platform::errno_text("the download could not be saved", error)};
    }
  }
  return Error{"the download could not be saved: every name is taken"};
}

Result<std::string> make_download_workspace(const std::string& folder, std::string_view prefix) {
  std::string path = join(folder, std::string(prefix) + "XXXXXX");
  // mkdtemp replaces the X's in place, so it needs a writable, terminated copy, and the real name
  // is read back from it.
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    return Error{platform::errno_text("the download folder is not writable", errno)};
  }
  return std::string(buffer.data());
}

// Failures are ignored. unlink does not remove folders, so a workspace with a subfolder stays, as
// rmdir only takes an empty one.
void remove_download_workspace(const std::string& workspace) {
  if (DIR* dir = ::opendir(workspace.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      ::unlink(join(workspace, name).c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(workspace.c_str());
}

bool is_download_workspace_name(std::string_view name, std::string_view prefix) {
  constexpr std::size_t kSuffix = 6;  // mkdtemp's "XXXXXX"
  // With an empty prefix any name of six letters, such as "Photos", would match and its files be
  // deleted.
  if (prefix.empty() || name.size() != prefix.size() + kSuffix || !name.starts_with(prefix)) {
    return false;
  }
  for (const char c : name.substr(prefix.size())) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) return false;
  }
  return true;
}

void remove_left_workspaces(const std::string& folder, std::string_view prefix) {
  // Names are collected first, so that the folder is not changed while it is being read.
  std::vector<std::string> left;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (is_download_workspace_name(entry->d_name, prefix)) left.push_back(entry->d_name);
    }
    ::closedir(dir);
  }
  for (const auto& name : left) {
    const std::string path = join(folder, name);
    struct stat info {};
    // lstat does not follow links, so a link with a matching name is left alone and its target is
    // not emptied. Name and type are the only tests: a workspace still in use under this prefix
    // would go too.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) remove_download_workspace(path);
  }
}

}  // namespace shell
