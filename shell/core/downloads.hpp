// Downloads: only the windows' own pages may save files. A download is written into
// a hidden workspace folder of its own and moved into the user's download folder
// under a name that is free, so no file there is ever replaced or removed; the
// desktop is told when it is done or why it failed. The backend reports what WebKit
// (or its like) does with a download and carries out the answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
  enum class Kind { kSaved, kFailed, kBlocked, kSummary };
  Kind kind = Kind::kFailed;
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

  // At start: what a run that died mid-download left in the folders downloads go to.
  void remove_left_workspaces(const DownloadFolders& folders) const;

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

  // A download the rule refused: the user is told once for each site that asked (by
  // its host), never what it was. The site is the page's, or, where the application's
  // own page is shown, the site of the file its frame asked for.
  std::optional<DownloadNotice> blocked(const DownloadSource& source);
  // A frame's download of the page at `page`, refused before it began
  // (refused_as_frame_download): told once for the page's site as a frame's.
  std::optional<DownloadNotice> frame_blocked(std::string_view page);

  // The user stopped it: its end is told no more. The backend cancels it, and failed()
  // then removes its workspace.
  void cancelled(Id id);

  // The application ends: every workspace still there is removed, nothing is told.
  void abandon_all();

  // The name it is saved under, once its destination is set.
  std::string name(Id id) const;

  // It failed, or was cancelled (also after a refusal): its workspace is removed, and
  // the notice, if one is due, says why. `reason` may be empty.
  std::optional<DownloadNotice> failed(Id id, std::string_view reason);

  // The engine's process that carried it has gone: it can end no other way, and it is
  // told as failed, its workspace removed. The backend never touches it again.
  std::optional<DownloadNotice> carrier_gone(Id id);

  // It ended, failed or not (after failed() when it did). A complete one is put in
  // place under a free name and told.
  std::optional<DownloadNotice> finished(Id id);

  // Whether a notice may open or show `path`: only a file a download saved, and only
  // while it is there. `vouched` says that the notice itself proves it was this
  // application's (a notice of an earlier run, clicked after it ended); otherwise only
  // a file saved in this run counts.
  bool may_open(std::string_view path, bool vouched = false) const;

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
  // A "Download blocked" notice, unless one was told as `told_as` already; `site`
  // goes in place of the body's %s.
  std::optional<DownloadNotice> blocked_notice(const std::string& told_as, std::string body,
                                               std::string_view site);
  // Makes the workspace in the transfer's folder, for a download the rule keeps.
  Destination start_in(Transfer& transfer);

  DownloadNotice saved_notice(const std::string& path);
  DownloadNotice failed_notice(const std::string& name, std::string_view reason);
  std::string next_notice_id();

  std::string workspace_prefix_;
  std::map<Id, Transfer> transfers_;
  std::set<std::string, std::less<>> saved_;
  std::set<std::string, std::less<>> blocked_sites_;  // told already
  Id next_transfer_ = 1;
  unsigned next_notice_ = 1;
};

// How many download notices reach the desktop: a page can start any number of
// downloads, and each would give one. Within the bound every notice goes; past it
// they are counted into one summary ("12 downloads finished"), sent under one name
// so that each replaces the one before, and not more often than every
// kSummarySpacing. The backend sends what it is told and asks for the held summary
// when the spacing has passed.
class DownloadNotices {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The same bound as a page's own notifications.
  static constexpr std::size_t kBurst = 5;
  static constexpr std::chrono::seconds kBurstSpan{10};
  static constexpr std::chrono::seconds kSummarySpacing{2};
  // The name the summary is sent under.
  static constexpr std::string_view kSummaryId = "download-summary";

  DownloadNotices();
  explicit DownloadNotices(Clock clock);

  struct Answer {
    std::optional<DownloadNotice> send;  // now
    // The summary is held this long: ask summary() then. Not set while one is held.
    std::optional<std::chrono::steady_clock::duration> summary_after;
  };
  // A notice of the downloads is due.
  Answer due(DownloadNotice notice);
  // The summary held: the counts so far ("12 more downloads finished", and failed or
  // blocked, beyond those
  // told one by one). The count goes on until a whole kBurstSpan passes without a
  // notice; then they are told one by one again.
  DownloadNotice summary();

 private:
  Clock clock_;
  std::deque<std::chrono::steady_clock::time_point> sent_;  // within the span
  std::optional<std::chrono::steady_clock::time_point> summary_sent_;
  bool summary_held_ = false;
  bool counting_ = false;  // into the summary, since the bound was full
  std::chrono::steady_clock::time_point last_counted_{};
  unsigned long finished_ = 0;  // counted into the summary
  unsigned long failed_ = 0;
  unsigned long blocked_ = 0;
};

// A response a view is about to take, as the backend sees it before the engine shows
// or saves it.
struct ViewResponse {
  bool main_frame = false;  // the main frame's own document, not a frame's
  bool type_shown = false;  // of a type the engine shows rather than saves
  std::string disposition;  // its Content-Disposition header; empty when it has none
};

// Whether the engine would save it rather than show it: a type it cannot show, or an
// attachment.
bool would_save(const ViewResponse& response);

// A frame's response that would be saved is refused before it becomes a download: the
// engine does not tell which frame a download came from, so no frame saves anything,
// whatever its origin. The main frame's downloads meet the rule of decide_destination.
bool refused_as_frame_download(const ViewResponse& response);

// The folder a download goes to: the desktop's download folder, made when it is
// missing, or the home folder when it names none or it cannot be made.
std::string download_folder(const DownloadFolders& folders);

}  // namespace shell
