/*
 * Takes each download from its first report to its end, and limits how many notices reach the
 * desktop. started() gives a transfer its number, a destination call names a partial file in a
 * workspace or refuses, and finished() moves the complete file out and drops the record. A failure
 * must reach failed() before finished(), because the state it leaves keeps an incomplete file from
 * being placed. Placed paths are remembered for may_open(). DownloadNotices shares no state with
 * Downloads: due() passes a notice on or counts it, and summary() turns the counts into one
 * notice.
 */
#include "shell/core/downloads.hpp"

#include <filesystem>
#include <system_error>

#include "shell/core/download_name.hpp"
#include "shell/core/origin.hpp"
#include "shell/core/result.hpp"
#include "shell/core/translate.hpp"

namespace shell {
namespace {

// A workspace path as make_download_workspace gives it ends in no slash.
std::string in_workspace(const std::string& workspace, const std::string& name) {
  return workspace + '/' + name;
}

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// All three addresses must be known before the rule is asked, so a missing one refuses the
// download. The checks come first because the call dereferences each of them.
bool kept(const DownloadSource& source) {
  return source.own_origin && source.page && source.resource &&
         download_allowed(*source.page, *source.resource, *source.own_origin);
}

// Puts the finished file in place of the one the user chose to replace.
Result<std::string> replace_with(const std::string& from, const std::string& to) {
  std::error_code error;
  // On POSIX the rename swaps the file in as one step, so the old file stands until the new one
  // takes its name. It cannot cross file systems, so the workspace has to be on the same one as
  // the target.
  std::filesystem::rename(from, to, error);
  if (error) return Error{error.message()};
  return to;
}

}  // namespace

bool would_save(const ViewResponse& response) {
  if (!response.type_shown) return true;
  // The disposition's type is its first token, in any case: "attachment; filename=...".
  std::string_view type = response.disposition;
  const std::size_t start = type.find_first_not_of(" \t");
  // A missing or blank header has no type token and does not make the response a download.
  if (start == std::string_view::npos) return false;
  type.remove_prefix(start);
  // " Attachment; filename=a.pdf" has lost its leading blank by now and is cut at the semicolon to
  // "Attachment". With no delimiter the whole rest is the type.
  type = type.substr(0, type.find_first_of("; \t"));
  constexpr std::string_view kAttachment = "attachment";
  // Equal sizes keep the index below within kAttachment, and a longer token such as "attachments"
  // is turned down here.
  if (type.size() != kAttachment.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    // Only ASCII letters are folded, by hand, so the result does not depend on the process's
    // locale.
    const char c = type[i] >= 'A' && type[i] <= 'Z' ? static_cast<char>(type[i] - 'A' + 'a')
                                                      : type[i];
    if (c != kAttachment[i]) return false;
  }
  return true;
}

bool refused_as_frame_download(const ViewResponse& response) {
  return !response.main_frame && would_save(response);
}

std::string download_folder(const DownloadFolders& folders) {
  if (!folders.named.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folders.named, error);
    // A folder that exists already is no error to create_directories. The error-code forms do not
    // throw for a file system failure, so an unusable folder falls through to the home folder.
    if (!error && std::filesystem::is_directory(folders.named, error)) return folders.named;
  }
  return folders.home;
}

Downloads::Downloads(std::string workspace_prefix)
    : workspace_prefix_(std::move(workspace_prefix)) {}

void Downloads::remove_left_workspaces(const DownloadFolders& folders) const {
  if (!folders.named.empty()) shell::remove_left_workspaces(folders.named, workspace_prefix_);
  // When both settings hold the same path, it is swept only once.
  if (!folders.home.empty() && folders.home != folders.named) {
    shell::remove_left_workspaces(folders.home, workspace_prefix_);
  }
}

Downloads::Id Downloads::started() {
  // Numbers start at 1 and are not used again after a transfer is erased, so a late call for an
  // ended download finds no record.
  const Id id = next_transfer_++;
  transfers_.emplace(id, Transfer{});
  return id;
}

Downloads::Destination Downloads::decide_destination(Id id, const DownloadSource& source,
                                                     std::string_view suggested,
                                                     const DownloadFolders& folders) {
  auto found = transfers_.find(id);
  // An unknown number gets neither a file nor a notice, which the caller reads as a silent cancel.
  if (found == transfers_.end()) return {};
  Transfer& transfer = found->second;
  if (!kept(source)) {
    // Marked before the notice is made: the cancel that follows comes back through failed(), which
    // then stays silent instead of telling a second failure.
    refuse(transfer);
    return {std::nullopt, blocked(source)};
  }
  transfer.name = safe_file_name(suggested);
  transfer.folder = download_folder(folders);
  return start_in(transfer);
}

Downloads::Destination Downloads::chosen_destination(Id id, const DownloadSource& source,
                                                     const std::string& path, bool replace) {
  auto found = transfers_.find(id);
  if (found == transfers_.end()) return {};
  Transfer& transfer = found->second;
  const std::filesystem::path chosen(path);
  // Refused without a notice, unlike in decide_destination(). A bare name such as "report.pdf" is
  // refused too, since it gives no folder to make the workspace in.
  if (!kept(source) || !chosen.has_parent_path()) return refuse(transfer);
  transfer.name = safe_file_name(chosen.filename().string());
  transfer.folder = chosen.parent_path().string();
  // The user's consent covers only the exact name the dialog showed. If safe_file_name() changed
  // it, the file now meant is another one, so the download takes a free name instead.
  transfer.replace = replace && transfer.name == chosen.filename().string();
  return start_in(transfer);
}

Downloads::Destination Downloads::refuse(Transfer& transfer) {
  transfer.refused = true;
  return {};
}

Downloads::Destination Downloads::start_in(Transfer& transfer) {
  auto workspace = make_download_workspace(transfer.folder, workspace_prefix_);
  if (!workspace) {
    transfer.refused = true;  // told here, not again when it fails
    return {std::nullopt, failed_notice(transfer.name, workspace.error().message)};
  }
  transfer.workspace = std::move(workspace).value();
  // finished() works out this same path again from the workspace and the name, so neither may
  // change while the engine is writing.
  return {in_workspace(transfer.workspace, partial_file_name(transfer.name)), std::nullopt};
}

namespace {

// The host (and port) of an address's origin; none for an opaque one.
std::optional<std::string> site_of(std::string_view address) {
  const auto origin = origin_of(address);
  if (!origin) return std::nullopt;
  std::string site = *origin;
  if (const auto scheme = site.find("://"); scheme != std::string::npos) site.erase(0, scheme + 3);
  return site;
}

}  // namespace

std::optional<DownloadNotice> Downloads::blocked(const DownloadSource& source) {
  if (!source.page) return std::nullopt;
  const auto page_site = site_of(*source.page);
  if (!page_site) return std::nullopt;  // an opaque page names no site
  // The application's own page shown, a file of another site: the page did not make
  // it, one of its frames did or pointed at it. That site is named, not the page's.
  if (source.own_origin && origin_of(*source.page) == source.own_origin && source.resource) {
    // Only a known and different site is named here. A file of the page's own site, or one with an
    // opaque origin, falls through to the notice that names the page.
    if (const auto file_site = site_of(*source.resource); file_site && file_site != page_site) {
      return blocked_notice("file " + *file_site,
                            tr("A file from %s was not saved. Only the application's own "
                               "pages may save files, and only their own."),
                            *file_site);
    }
  }
  return blocked_notice(
      *page_site, tr("%s asked to save a file. Only the application's own pages may save files."),
      *page_site);
}

std::optional<DownloadNotice> Downloads::frame_blocked(std::string_view page) {
  const auto page_site = site_of(page);
  if (!page_site) return std::nullopt;
  // The engine does not say which frame: the page is the one the user knows.
  return blocked_notice("frame " + *page_site,
                        tr("A frame of this page asked to save a file. Only the application's "
                           "own pages may save files."),
                        *page_site);
}

std::optional<DownloadNotice> Downloads::blocked_notice(const std::string& told_as,
                                                         std::string body, std::string_view site) {
  // The insertion is also the test for a repeat. Callers put "file " or "frame " before the site
  // or pass it bare, so one site can be told once in each of the three ways.
  if (!blocked_sites_.insert(told_as).second) return std::nullopt;
  DownloadNotice notice;
  notice.kind = DownloadNotice::Kind::kBlocked;
  notice.id = next_notice_id();
  notice.title = tr("Download blocked");
  if (const auto at = body.find("%s"); at != std::string::npos) body.replace(at, 2, site);
  notice.body = std::move(body);
  return notice;
}

void Downloads::cancelled(Id id) {
  // The workspace stays, as the engine may still be writing there; failed() removes it.
  if (auto found = transfers_.find(id); found != transfers_.end()) found->second.refused = true;
}

void Downloads::abandon_all() {
  // Records are emptied but not erased, so that a late failed() or finished() still finds its
  // transfer and, with no workspace and the refused mark, tells nothing.
  for (auto& [id, transfer] : transfers_) {
    if (!transfer.workspace.empty()) remove_download_workspace(transfer.workspace);
    transfer.workspace.clear();
    transfer.refused = true;
  }
}

std::string Downloads::name(Id id) const {
  auto found = transfers_.find(id);
  return found != transfers_.end() ? found->second.name : std::string();
}

std::optional<DownloadNotice> Downloads::failed(Id id, std::string_view reason) {
  auto found = transfers_.find(id);
  if (found == transfers_.end()) return std::nullopt;
  Transfer& transfer = found->second;
  transfer.failed = true;
  // The engine's reason may name the file in the workspace, a folder of ours the
  // user never chose: it is told as the folder the file was to go to.
  std::string told(reason.empty() ? tr("the download failed") : reason);
  if (!transfer.workspace.empty()) {
    // With the workspace "/home/u/Downloads/.w1", a reason naming "/home/u/Downloads/.w1/a" is
    // told as "/home/u/Downloads/a". Each search starts from the front again, so the loop ends
    // only because the folder's path does not contain the workspace's.
    for (std::size_t at; (at = told.find(transfer.workspace)) != std::string::npos;) {
      told.replace(at, transfer.workspace.size(), transfer.folder);
    }
    remove_download_workspace(transfer.workspace);
  }
  transfer.workspace.clear();
  // Tested after the clean-up, because refused and cancelled transfers need their workspace
  // removed as well.
  if (transfer.refused) return std::nullopt;
  return failed_notice(transfer.name, told);
}

std::optional<DownloadNotice> Downloads::carrier_gone(Id id) {
  // failed() has to run first, while the record still holds the name and workspace. finished()
  // then sees the failed mark and does no more than erase the record.
  auto notice = failed(id, tr("the web engine's network process ended"));
  (void)finished(id);
  return notice;
}

std::optional<DownloadNotice> Downloads::finished(Id id) {
  auto found = transfers_.find(id);
  if (found == transfers_.end()) return std::nullopt;
  // Moved out and erased before the file is placed, so each way out below leaves no record, and a
  // second call for the same number does nothing.
  const Transfer transfer = std::move(found->second);
  transfers_.erase(found);
  if (transfer.failed || transfer.workspace.empty()) return std::nullopt;
  const std::string written =
      in_workspace(transfer.workspace, partial_file_name(transfer.name));
  auto placed = transfer.replace ? replace_with(written, transfer.folder + '/' + transfer.name)
                                 : place_without_overwrite(written, transfer.folder, transfer.name);
  // The workspace goes whether or not the file was placed, so this must come after the move out of
  // it.
  remove_download_workspace(transfer.workspace);
  if (!placed) return failed_notice(transfer.name, placed.error().message);
  // The path returned is remembered rather than the one asked for, since a free name may differ
  // from transfer.name.
  saved_.insert(placed.value());
  return saved_notice(placed.value());
}

bool Downloads::may_open(std::string_view path, bool vouched) const {
  // The set's std::less<> lets it be searched by string_view without building a string.
  if (!vouched && !saved_.contains(path)) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

DownloadNotice Downloads::saved_notice(const std::string& path) {
  DownloadNotice notice;
  notice.kind = DownloadNotice::Kind::kSaved;
  notice.id = next_notice_id();
  notice.title = tr("Download finished");
  notice.body = std::string(base_name(path));
  notice.file = path;
  notice.default_action = NoticeAction::kOpen;
  notice.buttons = {{NoticeAction::kOpen, tr("Open")},
                    {NoticeAction::kShowInFolder, tr("Show in Folder")}};
  return notice;
}

DownloadNotice Downloads::failed_notice(const std::string& name, std::string_view reason) {
  DownloadNotice notice;
  notice.kind = DownloadNotice::Kind::kFailed;
  notice.id = next_notice_id();
  notice.title = tr("Download failed");
  // Gives "report.pdf: disk full", or the reason alone when the transfer failed before it had a
  // name.
  notice.body = name.empty() ? std::string(reason) : name + ": " + std::string(reason);
  return notice;
}

// All kinds of download notice share the one counter, and a number at the end keeps these ids
// apart from kSummaryId.
std::string Downloads::next_notice_id() { return "download-" + std::to_string(next_notice_++); }

DownloadNotices::DownloadNotices()
    : DownloadNotices([] { return std::chrono::steady_clock::now(); }) {}

DownloadNotices::DownloadNotices(Clock clock) : clock_(std::move(clock)) {}

DownloadNotices::Answer DownloadNotices::due(DownloadNotice notice) {
  const auto now = clock_();
  // A burst is summed up until a whole span passes without a notice.
  if (counting_ && now - last_counted_ >= kBurstSpan) {
    // The counts run on across several summaries and start from zero only here, after a quiet
    // span.
    counting_ = false;
    finished_ = failed_ = blocked_ = 0;
  }
  while (!sent_.empty() && now - sent_.front() >= kBurstSpan) sent_.pop_front();
  // Five notices within ten seconds go out one by one and a sixth is counted. Once counting has
  // begun, room in sent_ is not enough: only the quiet span above ends it.
  if (!counting_ && sent_.size() < kBurst) {
    sent_.push_back(now);
    return {std::move(notice), std::nullopt};
  }
  counting_ = true;
  last_counted_ = now;
  switch (notice.kind) {
    case DownloadNotice::Kind::kSaved:
      ++finished_;
      break;
    case DownloadNotice::Kind::kBlocked:
      ++blocked_;
      break;
    case DownloadNotice::Kind::kFailed:
    case DownloadNotice::Kind::kSummary:
      ++failed_;
      break;
  }
  // The caller already has a time to ask for the held summary, which will include the notice just
  // counted.
  if (summary_held_) return {};
  summary_held_ = true;
  std::chrono::steady_clock::duration wait{};
  if (summary_sent_ && now - *summary_sent_ < kSummarySpacing) {
    // With the last summary sent 0.5 s ago, the next is held for 1.5 s; with none sent yet, or one
    // 2 s old, the wait is zero.
    wait = kSummarySpacing - (now - *summary_sent_);
  }
  return {std::nullopt, wait};
}

DownloadNotice DownloadNotices::summary() {
  // Releasing the hold lets the next counted notice ask for a new summary. The counts stay, so
  // that summary replaces this one with the full totals.
  summary_held_ = false;
  summary_sent_ = clock_();
  DownloadNotice notice;
  notice.kind = DownloadNotice::Kind::kSummary;
  notice.id = std::string(kSummaryId);
  // The texts are translated where they are written, so that the catalogue's
  // extraction sees them.
  const auto counted = [](std::string text, unsigned long n) {
    if (const auto at = text.find("%s"); at != std::string::npos) {
      text.replace(at, 2, std::to_string(n));
    }
    return text;
  };
  // The first count there is in the title, the others below it.
  const std::pair<unsigned long, std::string> counts[] = {
      {finished_, counted(tr_plural("%s more download finished", "%s more downloads finished", finished_), finished_)},
      {failed_, counted(tr_plural("%s more download failed", "%s more downloads failed", failed_), failed_)},
      {blocked_, counted(tr_plural("%s more download blocked", "%s more downloads blocked", blocked_), blocked_)},
  };
  // With 3 finished, 0 failed and 2 blocked, the title tells the 3 finished and the body the 2
  // blocked; zero counts leave no line.
  for (const auto& [n, text] : counts) {
    if (n == 0) continue;
    if (notice.title.empty()) {
      notice.title = text;
    } else {
      notice.body += (notice.body.empty() ? "" : "\n") + text;
    }
  }
  return notice;
}

}  // namespace shell
