// Downloads: only the windows' own pages may save files. A download is written into
// a hidden workspace folder of its own and moved into the user's download folder
// under a name that is free, so no file there is ever replaced or removed; the
// desktop is told when it is done or why it failed. The backend reports what WebKit
// (or its like) does with a download and carries out the answers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Where the desktop keeps the user's files.
struct DownloadFolders {
  std::string named;  // the desktop's download folder; empty when it names none
  std::string home;
};

// Where a download comes from, as the backend sees it; nullopt where it knows none.
struct DownloadSource {
  std::optional<std::string> own_origin;  // whose pages may download in the view
  std::optional<std::string> page;        // the address the view's main frame shows
  std::optional<std::string> resource;    // the address being downloaded
};

enum class NoticeAction { kOpen, kShowInFolder };

// A desktop notification about one download.
struct DownloadNotice {
  std::string id;  // its own: no notice replaces another
  std::string title;
  std::string body;
  std::string file;                            // what the actions act on; empty when there are none
  std::optional<NoticeAction> default_action;  // the notice itself clicked
  std::vector<std::pair<NoticeAction, std::string>> buttons;  // action, label
};

class Downloads {
 public:
  using Id = std::uint64_t;

  // `workspace_prefix` starts the name of each download's workspace folder.
  explicit Downloads(std::string workspace_prefix);

  // A download began; its number for the calls below.
  Id started();

  struct Destination {
    std::optional<std::string> write_to;  // the file to write into; nullopt: cancel it
    std::optional<DownloadNotice> notice;
  };
  // The download asks where to go, with the name its server or page suggests.
  Destination decide_destination(Id id, const DownloadSource& source, std::string_view suggested,
                                 const DownloadFolders& folders);

  // The same for a download the user chose the file of (a save dialog): kept by the
  // same rule, written beside `path` and put there when done. `replace` when the
  // dialog asked about a file there and the user chose to replace it; otherwise a
  // file that has appeared there meanwhile is kept and the download takes a free name.
  Destination chosen_destination(Id id, const DownloadSource& source, const std::string& path,
                                 bool replace);

  // It failed, or was cancelled (also after a refusal): its workspace is removed, and
  // the notice, if one is due, says why. `reason` may be empty.
  std::optional<DownloadNotice> failed(Id id, std::string_view reason);

  // It ended, failed or not (after failed() when it did). A complete one is put in
  // place under a free name and told.
  std::optional<DownloadNotice> finished(Id id);

  // Whether a notice may open or show `path`: only a file a download here saved, and
  // only while it is there.
  bool may_open(std::string_view path) const;

 private:
  struct Transfer {
    std::string folder;
    std::string workspace;  // empty until a destination is set, and once it is removed
    std::string name;
    bool refused = false;  // cancelled here, or already told
    bool failed = false;
    bool replace = false;  // the user confirmed replacing the file at folder/name
  };

  static Destination refuse(Transfer& transfer);
  // Makes the workspace in the transfer's folder, for a download the rule keeps.
  Destination start_in(Transfer& transfer);

  DownloadNotice saved_notice(const std::string& path);
  DownloadNotice failed_notice(const std::string& name, std::string_view reason);
  std::string next_notice_id();

  std::string workspace_prefix_;
  std::map<Id, Transfer> transfers_;
  std::set<std::string, std::less<>> saved_;
  Id next_transfer_ = 1;
  unsigned next_notice_ = 1;
};

// The folder a download goes to: the desktop's download folder, made when it is
// missing, or the home folder when it names none or it cannot be made.
std::string download_folder(const DownloadFolders& folders);

}  // namespace shell
