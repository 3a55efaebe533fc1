// Where a download goes: a file name that is safe to create, made unique in the
// download folder, and put in place without ever replacing a file that is there.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/result.hpp"

namespace shell {

// The name a server or page suggested, reduced to one plain file name: only its
// last path component, without control characters or surrounding blanks and dots,
// "_" before a leading "-", at most 255 bytes (the extension kept), "download" when
// nothing is left.
std::string safe_file_name(std::string_view suggested);

// The engine writes a download in progress to its name with this added.
inline constexpr std::string_view kPartialSuffix = ".wkdownload";

// The name a download in progress is written under in its workspace: `name` cut
// (the extension kept) so that it still is a file name with kPartialSuffix added.
std::string partial_file_name(std::string_view name);

// The name for the n-th try: n == 0 is the name itself, then "report (1).csv",
// "report (2).csv", ... keeping the extension (".tar.gz" and the like count as one).
std::string numbered_name(std::string_view name, unsigned n);

// Moves the finished file `from` into `folder` under `name`, or its first numbered
// form not taken, and returns the path it got. A file already there is never
// replaced, also not one created while this runs.
Result<std::string> place_without_overwrite(const std::string& from, const std::string& folder,
                                            std::string_view name);

// A new folder of this process's own inside `folder` for a download in progress, so
// that nothing under a final name ever holds a partial file. Its name starts with
// `prefix` (hidden when that starts with a dot).
Result<std::string> make_download_workspace(const std::string& folder, std::string_view prefix);

// Removes a download's workspace and what is in it (one level: the partial file).
void remove_download_workspace(const std::string& workspace);

// Whether a folder named `name` is a workspace make_download_workspace could have
// made: `prefix` followed by exactly the six letters and digits mkdtemp puts there.
// Anything else (a user's ".brivane-download-old", a longer or shorter tail) is not ours.
bool is_download_workspace_name(std::string_view name, std::string_view prefix);

// Removes the workspaces an earlier run left in `folder` (one that died mid-download);
// only folders, not links, whose names are_download_workspace_name.
void remove_left_workspaces(const std::string& folder, std::string_view prefix);

}  // namespace shell
