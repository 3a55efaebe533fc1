/*
 * Follows downloads through the Downloads class, from the first call to the notice the user sees,
 * with the test writing files in the engine's place. A download gets an id from started(), a path
 * to write from decide_destination() or chosen_destination(), and an end through finished(),
 * failed(), cancelled() or carrier_gone(). The tests check the files left on disk as well as the
 * notices, and that an ended download is not told twice. Two further groups stand apart from that
 * class: the rule for downloads asked for by frames, and DownloadNotices, which thins out a burst
 * of notices.
 */
#include "shell/core/downloads.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "shell/core/download_name.hpp"
#include "tests/unit/shell/scratch_folder.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwn = "https://app.example.com";
// Page and file share the origin of kOwn, which is the condition for saving; the refusal tests
// change one of them at a time or leave one out.
constexpr const char* kPage = "https://app.example.com/inbox";
constexpr const char* kFile = "https://app.example.com/report.csv";
constexpr const char* kPrefix = ".test-download-";

class DownloadsTest : public ScratchFolderTest {
 protected:
  void SetUp() override {
    // The base has to run first, because the paths below are built from folder_.
    ScratchFolderTest::SetUp();
    home_ = folder_;
    // The first entry is the download folder the desktop names, the second the home used when the
    // first will not do. Downloads is not created here, so tests that do not make it themselves
    // rely on the core to do so.
    folders_ = {(home_ / "Downloads").string(), home_.string()};
  }

  static std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    // Iterating over a missing folder would throw. An empty set is returned instead, so a folder
    // that was never made and one left empty look the same to the tests.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  fs::path downloads() const { return home_ / "Downloads"; }

  // The scratch folder plays the user's home, which keeps the tests out of the real one.
  fs::path home_;
  DownloadFolders folders_;
};

TEST_F(DownloadsTest, OwnPagesSaveUnderAFreeName) {
  struct Case {
    std::string resource;
    std::string suggested;
    std::vector<std::string> already_there;
    std::string saved_as;
  };
  // clang-format off
  const Case cases[] = {
      {kFile, "report.csv", {}, "report.csv"},
      {"blob:https://app.example.com/0b5e", "notes.txt", {}, "notes.txt"},  // made by the page
      {kFile, "report.csv", {"report.csv"}, "report (1).csv"},
      {"https://app.example.com/a.tar.gz", "a.tar.gz", {"a.tar.gz", "a (1).tar.gz"}, "a (2).tar.gz"},
      {kFile, "../../.bashrc", {}, "bashrc"},
      // The engine adds its suffix to the name while it writes: that still fits.
      {kFile, std::string(300, 'a') + ".csv", {}, std::string(251, 'a') + ".csv"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string& what = c.saved_as;
    // Files left by the case before would push this one to a numbered name.
    fs::remove_all(downloads());
    fs::create_directories(downloads());
    for (const auto& name : c.already_there) write(downloads() / name, "the user's own");
    Downloads core(kPrefix);
    // The order matters: the id from started() ties the later calls together, decide_destination()
    // gives the path to write, and finished() moves what was written there to its final name.
    const auto id = core.started();
    const auto destination =
        core.decide_destination(id, {kOwn, kPage, c.resource}, c.suggested, folders_);
    EXPECT_FALSE(destination.notice) << what;
    ASSERT_TRUE(destination.write_to) << what;
    // Written in a hidden workspace of the download folder, never under a final name.
    const fs::path partial = *destination.write_to;
    // The suffix has to fit on top of the partial name. A final name of 255 bytes is allowed, so
    // the name used while writing must be shorter than the final one in that case.
    EXPECT_LE(partial.filename().string().size() + kPartialSuffix.size(), 255u) << what;
    // The file lies two levels down: the download folder, then the workspace, then the file.
    EXPECT_EQ(partial.parent_path().parent_path(), downloads()) << what;
    EXPECT_TRUE(partial.parent_path().filename().string().starts_with(kPrefix)) << what;
    write(partial, "the download");
    const auto notice = core.finished(id);
    ASSERT_TRUE(notice) << what;
    EXPECT_EQ(notice->title, "Download finished") << what;
    // The text shows the bare name, while the file field carries the full path for opening it.
    EXPECT_EQ(notice->body, c.saved_as) << what;
    EXPECT_EQ(notice->file, (downloads() / c.saved_as).string()) << what;
    EXPECT_EQ(notice->default_action, NoticeAction::kOpen) << what;
    using Buttons = std::vector<std::pair<NoticeAction, std::string>>;
    EXPECT_EQ(notice->buttons, (Buttons{{NoticeAction::kOpen, "Open"},
                                        {NoticeAction::kShowInFolder, "Show in Folder"}}))
        << what;
    // The contents tell the two apart: the download must be under the new name, and the user's
    // files must still hold their own text.
    EXPECT_EQ(read(downloads() / c.saved_as), "the download") << what;
    for (const auto& name : c.already_there) {
      EXPECT_EQ(read(downloads() / name), "the user's own") << what;
    }
    // The whole set of names is compared, so a leftover workspace or a stray extra copy would fail
    // the case.
    std::set<std::string> expected(c.already_there.begin(), c.already_there.end());
    expected.insert(c.saved_as);
    EXPECT_EQ(names_in(downloads()), expected) << what;  // no workspace left
  }
}

// Choosing a path in a dialog does not lift the origin rule: the last two cases are refused
// although replace is true, and the chosen folder stays as it was. Within the rule, replace
// decides between taking over an existing file and stepping aside to a numbered name.
TEST_F(DownloadsTest, AChosenFileIsWrittenThereAndReplacedOnlyWhenTheUserSaidSo) {
  const fs::path chosen_folder = home_ / "Pictures";
  struct Case {
    const char* what;
    DownloadSource source;
    bool existed;  // a file at the chosen path before
    bool replace;  // the dialog's confirmation
    std::set<std::string> left;  // in the chosen folder afterwards
    const char* chosen_holds;    // nullptr: nothing written
  };
  // clang-format off
  const Case cases[] = {
      {"new file", {kOwn, kPage, kFile}, false, false, {"logo.png"}, "the download"},
      {"confirmed replace", {kOwn, kPage, kFile}, true, true, {"logo.png"}, "the download"},
      // It appeared after the dialog asked nothing: it stays, the download takes a free name.
      {"appeared meanwhile", {kOwn, kPage, kFile}, true, false, {"logo.png", "logo (1).png"},
       "the user's own"},
      {"another origin's image", {kOwn, kPage, "https://cdn.example.org/logo.png"}, false, true,
       {}, nullptr},
      {"another origin's page", {kOwn, "https://other.example.org/", kFile}, true, true,
       {"logo.png"}, "the user's own"},
  };
  // clang-format on
  for (const auto& c : cases) {
    fs::remove_all(chosen_folder);
    fs::create_directories(chosen_folder);
    const fs::path chosen = chosen_folder / "logo.png";
    if (c.existed) write(chosen, "the user's own");
    Downloads core(kPrefix);
    const auto id = core.started();
    const auto destination = core.chosen_destination(id, c.source, chosen.string(), c.replace);
    // A refusal gives no path to write. The failed() call plays the cancellation that follows it,
    // and the finished() call after that must not bring anything into the folder.
    if (destination.write_to) {
      EXPECT_EQ(fs::path(*destination.write_to).parent_path().parent_path(), chosen_folder)
          << c.what;
      write(*destination.write_to, "the download");
    } else {
      (void)core.failed(id, "");
    }
    (void)core.finished(id);
    EXPECT_EQ(names_in(chosen_folder), c.left) << c.what;
    // When the file appeared meanwhile, the chosen path must still hold the user's text, because
    // the download went to "logo (1).png".
    if (c.chosen_holds != nullptr) {
      EXPECT_EQ(read(chosen), c.chosen_holds) << c.what;
    }
  }
}

TEST_F(DownloadsTest, OtherOriginsFramesAndDataUrlsWriteNothing) {
  struct Case {
    const char* what;
    std::optional<std::string> own;
    std::optional<std::string> page;
    std::optional<std::string> resource;
    const char* named;  // the site the notice names: the page's, or the file's
  };
  const std::string evil_page = "https://evil.example/";
  // On the application's page, a file of another origin is named by its own host, which is also
  // read out of a blob: URL. A data: URL has no host, so the page's is named instead. Without a
  // page address there is no site that asked, and the refusal stays silent.
  const Case cases[] = {
      // The application's page shown: the frame's file is named by its own site.
      {"another origin's file (a frame)", kOwn, kPage, "https://evil.example/evil.desktop",
       "A file from evil.example was not saved."},
      {"another origin's blob (a frame)", kOwn, kPage, "blob:https://evil.example/1d2c",
       "A file from evil.example was not saved."},
      {"a data: URL", kOwn, kPage, "data:text/plain,owned", "app.example.com asked"},
      {"a page of another origin", kOwn, evil_page, "https://evil.example/x.sh",
       "evil.example asked"},
      {"an own file from another origin's page", kOwn, evil_page, kFile, "evil.example asked"},
      {"a view that is no window's", std::nullopt, kPage, kFile, "app.example.com asked"},
      {"no page address", kOwn, std::nullopt, kFile, nullptr},
      {"no resource address", kOwn, kPage, std::nullopt, "app.example.com asked"},
  };
  for (const auto& c : cases) {
    // A fresh core for each case, because a core remembers the sites it has told about and would
    // stay silent for evil.example the second time.
    Downloads core(kPrefix);
    const auto id = core.started();
    const auto destination =
        core.decide_destination(id, {c.own, c.page, c.resource}, "report.csv", folders_);
    EXPECT_FALSE(destination.write_to) << c.what;
    // Told once, naming the site that asked and nothing of the file.
    if (c.named != nullptr) {
      ASSERT_TRUE(destination.notice) << c.what;
      EXPECT_EQ(destination.notice->title, "Download blocked") << c.what;
      EXPECT_TRUE(destination.notice->body.starts_with(c.named)) << destination.notice->body;
      EXPECT_EQ(destination.notice->body.find("report"), std::string::npos) << c.what;
      EXPECT_TRUE(destination.notice->file.empty()) << c.what;
      // The same request again is still a refusal but brings no notice, so a page that keeps
      // asking cannot flood the user.
      const auto again = core.started();
      EXPECT_FALSE(
          core.decide_destination(again, {c.own, c.page, c.resource}, "report.csv", folders_)
              .notice)
          << c.what;
    } else {
      EXPECT_FALSE(destination.notice) << c.what;
    }
    // The backend cancels it, which fails it; that is not told again.
    EXPECT_FALSE(core.failed(id, "cancelled")) << c.what;
    EXPECT_FALSE(core.finished(id)) << c.what;
    // Home itself is listed here, so a refused download may not even create the Downloads folder.
    EXPECT_TRUE(names_in(home_).empty()) << c.what;
  }
}

TEST_F(DownloadsTest, AFramesRefusedDownloadIsToldAsAFramesOncePerPageSite) {
  Downloads core(kPrefix);
  const auto told = core.frame_blocked(kPage);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->title, "Download blocked");
  EXPECT_TRUE(told->body.starts_with("A frame of this page asked to save a file.")) << told->body;
  // The page's host must not appear, since the text would then read as if the page itself had
  // asked.
  EXPECT_EQ(told->body.find("app.example.com"), std::string::npos) << told->body;
  // Another path on the same host counts as the same site, so this is a repeat.
  EXPECT_FALSE(core.frame_blocked(kPage + std::string("other")));
  // The page's own refused download is a notice of its own.
  const auto id = core.started();
  // Frames and pages are counted separately: the frame's notice for this site does not silence the
  // page's own.
  EXPECT_TRUE(core.decide_destination(id, {kOwn, kPage, "data:text/plain,x"}, "x", folders_)
                  .notice);
  // A page at a data: address brings no notice, not even the first time.
  EXPECT_FALSE(core.frame_blocked("data:text/html,x"));
}

TEST_F(DownloadsTest, AFailureRemovesTheWorkspaceAndSaysWhy) {
  struct Case {
    const char* what;
    // When false, the download fails before decide_destination() was called. It has no file name
    // yet, so the body is the bare reason.
    bool destination_set;
    std::string reason;
    std::string body;
  };
  const Case cases[] = {
      {"broken off", true, "connection reset", "report.csv: connection reset"},
      {"without words", true, "", "report.csv: the download failed"},
      {"before it had a name", false, "no answer", "no answer"},
      // "@" stands for the file being written: the workspace is never shown.
      {"naming the file in the workspace", true, "Error opening file @: No space",
       "report.csv: Error opening file @: No space"},
  };
  // Puts the path in place of the first "@" and returns a text without one unchanged. It fills the
  // workspace path into the reason and the final path into the expected body.
  const auto with = [](std::string text, const std::string& path) {
    if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, path);
    return text;
  };
  for (const auto& c : cases) {
    Downloads core(kPrefix);
    const auto id = core.started();
    std::string reason = c.reason;
    if (c.destination_set) {
      const auto destination =
          core.decide_destination(id, {kOwn, kPage, kFile}, "report.csv", folders_);
      ASSERT_TRUE(destination.write_to) << c.what;
      write(*destination.write_to, "half of it");
      reason = with(c.reason, *destination.write_to);
    }
    const auto notice = core.failed(id, reason);
    ASSERT_TRUE(notice) << c.what;
    EXPECT_EQ(notice->title, "Download failed") << c.what;
    // The reason handed in names the file inside its workspace, but the body must name
    // Downloads/report.csv, the place the user would know.
    EXPECT_EQ(notice->body, with(c.body, (downloads() / "report.csv").string())) << c.what;
    // Nothing was saved, so the notice offers nothing to open.
    EXPECT_TRUE(notice->file.empty() && notice->buttons.empty() && !notice->default_action)
        << c.what;
    EXPECT_FALSE(core.finished(id)) << c.what;  // told once
    EXPECT_TRUE(names_in(downloads()).empty()) << c.what;
  }
}

TEST_F(DownloadsTest, ADownloadTheUserCancelsLeavesNothingAndIsNotTold) {
  Downloads core(kPrefix);
  const auto id = core.started();
  const auto destination =
      core.decide_destination(id, {kOwn, kPage, kFile}, "report.csv", folders_);
  ASSERT_TRUE(destination.write_to);
  // The name is known as soon as the destination is decided, before a byte is written.
  EXPECT_EQ(core.name(id), "report.csv");
  write(*destination.write_to, "half of it");
  // The cancellation comes before the failure that the engine reports because of it. The core has
  // to remember it, or the user would be told of a failure they caused themselves.
  core.cancelled(id);
  EXPECT_FALSE(core.failed(id, "cancelled"));
  EXPECT_FALSE(core.finished(id));
  EXPECT_TRUE(names_in(downloads()).empty());
}

TEST_F(DownloadsTest, ADownloadWhoseCarrierWentEndsAsFailedAndLeavesNothing) {
  Downloads core(kPrefix);
  const auto id = core.started();
  const auto destination =
      core.decide_destination(id, {kOwn, kPage, kFile}, "report.csv", folders_);
  ASSERT_TRUE(destination.write_to);
  write(*destination.write_to, "half of it");
  // Ends the download with no reason handed in: the core supplies the text itself and removes the
  // workspace with the half-written file.
  const auto notice = core.carrier_gone(id);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, "Download failed");
  EXPECT_EQ(notice->body, "report.csv: the web engine's network process ended");
  EXPECT_TRUE(names_in(downloads()).empty());
  // It is over: nothing more is told, whatever the engine says later.
  EXPECT_FALSE(core.failed(id, "connection reset"));
  EXPECT_FALSE(core.finished(id));
  EXPECT_FALSE(core.carrier_gone(id));
  // One the user had cancelled is not told either.
  const auto cancelled = core.started();
  // The second download needs a destination as well, so that the last check covers a workspace
  // that really existed.
  ASSERT_TRUE(core.decide_destination(cancelled, {kOwn, kPage, kFile}, "b.csv", folders_).write_to);
  core.cancelled(cancelled);
  EXPECT_FALSE(core.carrier_gone(cancelled));
  EXPECT_TRUE(names_in(downloads()).empty());
}

TEST_F(DownloadsTest, AFolderThatCannotBeWrittenIsToldOnce) {
  // The download folder named is a file: home is used; a home that is no folder
  // cannot take a workspace.
  write(home_ / "Downloads", "a file");
  Downloads core(kPrefix);
  const auto id = core.started();
  const DownloadFolders folders{(home_ / "Downloads").string(), (home_ / "Downloads").string()};
  // The failure comes out of decide_destination() itself, since making the workspace is the first
  // thing to touch the folder. The later failed() and finished() have nothing left to tell.
  const auto destination = core.decide_destination(id, {kOwn, kPage, kFile}, "report.csv", folders);
  EXPECT_FALSE(destination.write_to);
  ASSERT_TRUE(destination.notice);
  EXPECT_EQ(destination.notice->title, "Download failed");
  EXPECT_TRUE(destination.notice->body.starts_with("report.csv: ")) << destination.notice->body;
  EXPECT_FALSE(core.failed(id, "cancelled"));
  EXPECT_FALSE(core.finished(id));
}

TEST_F(DownloadsTest, TheFolderIsTheDesktopsOrElseHome) {
  write(home_ / "a-file", "x");
  struct Case {
    const char* what;
    std::string named;
    fs::path expected;
  };
  const Case cases[] = {
      {"none named", "", home_},
      {"named and missing: made", (home_ / "new" / "Downloads").string(),
       home_ / "new" / "Downloads"},
      {"named and there", home_.string(), home_},
      {"named but a file", (home_ / "a-file").string(), home_},
      {"named inside a file", (home_ / "a-file" / "Downloads").string(), home_},
  };
  // A missing folder is made, parents included. Where that cannot be done, as below a plain file,
  // or where the name is a plain file, the answer is home.
  for (const auto& c : cases) {
    EXPECT_EQ(fs::path(download_folder({c.named, home_.string()})), c.expected) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(home_ / "new" / "Downloads"));
}

TEST_F(DownloadsTest, ANoticeOpensOnlyFilesSavedHereWhileTheyAreThere) {
  Downloads core(kPrefix);
  fs::create_directories(downloads());
  write(downloads() / "mine.csv", "the user's own");
  // Collects one id per notice for the comparison at the end: in a set, a repeated id would make
  // the count smaller.
  std::vector<std::string> ids;
  // Runs a whole download and returns the path as the notice gives it, which is the form
  // may_open() is asked about.
  auto save = [&](const std::string& name) {
    const auto id = core.started();
    const auto destination = core.decide_destination(
        id, {kOwn, kPage, "https://app.example.com/" + name}, name, folders_);
    write(*destination.write_to, "saved");
    const auto notice = core.finished(id);
    ids.push_back(notice->id);
    return notice->file;
  };
  const std::string a = save("a.csv");
  const std::string b = save("b.csv");
  EXPECT_TRUE(core.may_open(a));
  EXPECT_TRUE(core.may_open(b));
  // It lies in the same folder as the downloads, but this core did not save it, so the folder
  // alone does not decide.
  EXPECT_FALSE(core.may_open((downloads() / "mine.csv").string()));
  EXPECT_FALSE(core.may_open("/etc/passwd"));
  EXPECT_FALSE(core.may_open(downloads().string()));
  EXPECT_FALSE(core.may_open(""));
  fs::remove(b);
  // Having been saved is not enough: whether the file exists is looked up at the time of the
  // question.
  EXPECT_FALSE(core.may_open(b));
  // A refused download's would-be file is none of them.
  const auto refused = core.started();
  (void)core.decide_destination(refused, {kOwn, kPage, "https://evil.example/c.csv"}, "c.csv",
                                folders_);
  // The refusal must not have recorded the name it would have used.
  EXPECT_FALSE(core.may_open((downloads() / "c.csv").string()));
  // A notice that vouches for its file (one of an earlier run) opens a file that is
  // there, and still nothing that is not one.
  fs::create_directories(downloads());
  std::ofstream(downloads() / "earlier.csv") << "x";
  EXPECT_TRUE(core.may_open((downloads() / "earlier.csv").string(), true));
  EXPECT_FALSE(core.may_open(b, true));
  EXPECT_FALSE(core.may_open(downloads().string(), true));
  EXPECT_FALSE(core.may_open("", true));
  // Each notice is its own.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(FrameDownloadRule, NoFrameSavesAFileAndTheMainFrameMeetsTheDownloadRule) {
  struct Case {
    ViewResponse response;
    bool saved;    // would_save
    bool refused;  // refused_as_frame_download
  };
  // The first two fields are main_frame and type_shown, then the disposition. A response is saved
  // when its type is not shown or its disposition is an attachment, and refused as a frame's when
  // it would be saved outside the main frame. The word compared ends at the first semicolon, with
  // spaces trimmed and case ignored: "  ATTACHMENT ;filename=x" matches, "attachments" does not.
  const Case cases[] = {
      // A frame's page of a type it shows, inline or with no disposition: shown.
      {{false, true, ""}, false, false},
      {{false, true, "inline"}, false, false},
      {{false, true, "inline; filename=\"a.pdf\""}, false, false},
      // A frame's attachment, in any case and spacing, or a type it cannot show: refused.
      {{false, true, "attachment"}, true, true},
      {{false, true, "Attachment; filename=\"secret.csv\""}, true, true},
      {{false, true, "  ATTACHMENT ;filename=x"}, true, true},
      {{false, false, ""}, true, true},
      {{false, false, "inline"}, true, true},
      // Words that only begin like one are not an attachment.
      {{false, true, "attachments"}, false, false},
      {{false, true, "attach"}, false, false},
      {{false, true, "   "}, false, false},
      // The main frame's download goes on to decide_destination's rule.
      {{true, true, "attachment; filename=a.csv"}, true, false},
      {{true, false, ""}, true, false},
      {{true, true, ""}, false, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.response.main_frame ? "main " : "frame ") +
                             (c.response.type_shown ? "shown " : "unshown ") +
                             c.response.disposition;
    EXPECT_EQ(would_save(c.response), c.saved) << what;
    EXPECT_EQ(refused_as_frame_download(c.response), c.refused) << what;
  }
}

TEST(DownloadNotices, ABurstIsToldOneByOneUpToTheBoundThenSummedUp) {
  using std::chrono::milliseconds;
  using Clock = std::chrono::steady_clock;
  // The clock given to notices reads this variable by reference, so at() moves time and the test
  // never has to sleep.
  Clock::time_point now{};
  const auto start = now;
  DownloadNotices notices([&now] { return now; });
  const auto finished = [](int n) {
    DownloadNotice notice;
    notice.kind = DownloadNotice::Kind::kSaved;
    notice.id = "download-" + std::to_string(n);
    notice.title = "Download finished";
    notice.file = "/home/u/Downloads/" + std::to_string(n) + ".csv";
    return notice;
  };
  // The kind keeps its default here, and the notice is counted as a failure.
  DownloadNotice failed;
  failed.id = "download-failed";
  failed.title = "Download failed";
  // Counts from start, not from the previous call, so the times in this test can be subtracted
  // from each other.
  const auto at = [&](long ms) { now = start + milliseconds(ms); };

  // Within the bound, each goes as it is.
  for (int n = 0; n < 5; ++n) {
    at(n);
    const auto answer = notices.due(finished(n));
    ASSERT_TRUE(answer.send) << n;
    EXPECT_EQ(answer.send->id, "download-" + std::to_string(n));
    EXPECT_FALSE(answer.summary_after);
  }
  // Past it: counted, one summary held, at once the first time.
  at(10);
  auto answer = notices.due(finished(5));
  EXPECT_FALSE(answer.send);
  ASSERT_TRUE(answer.summary_after);
  // No summary has gone out yet, so there is no spacing to wait for.
  EXPECT_EQ(*answer.summary_after, Clock::duration::zero());
  at(11);
  answer = notices.due(failed);
  EXPECT_FALSE(answer.send);
  EXPECT_FALSE(answer.summary_after) << "one summary held at a time";
  // Taking the summary at 11 ms frees the place for the next one, and the spacing is measured from
  // here.
  auto summary = notices.summary();
  EXPECT_EQ(summary.id, DownloadNotices::kSummaryId);
  EXPECT_EQ(summary.title, "1 more download finished");
  EXPECT_EQ(summary.body, "1 more download failed");
  EXPECT_TRUE(summary.file.empty());
  // The next summary waits for the spacing, and counts on.
  at(500);
  for (int n = 6; n < 1000; ++n) {
    answer = notices.due(finished(n));
    EXPECT_FALSE(answer.send);
    // By 500 ms, 489 of the 2000 ms of spacing have passed, so 1511 remain and the summary falls
    // due at 2011 ms. The 993 notices after this one join it without a time of their own.
    if (n == 6) {
      ASSERT_TRUE(answer.summary_after);
      EXPECT_EQ(*answer.summary_after, milliseconds(2000 - (500 - 11)));
    } else {
      EXPECT_FALSE(answer.summary_after);
    }
  }
  at(2011);
  summary = notices.summary();
  // Counts run on from one summary to the next: number 5, already told of once, and the 994 from 6
  // to 999 make 995.
  EXPECT_EQ(summary.title, "995 more downloads finished");
  // Still counting while notices keep coming, even once the first five are old.
  at(10400);
  // The last notice came at 500 ms, 9.9 s ago, which is not yet a whole quiet span, so this one is
  // counted too and makes 996.
  answer = notices.due(finished(1000));
  EXPECT_FALSE(answer.send);
  ASSERT_TRUE(answer.summary_after);
  EXPECT_EQ(notices.summary().title, "996 more downloads finished");
  // A whole span without a notice: told one by one again.
  at(22000);
  // Now 11.6 s have passed since the notice at 10400 ms, enough for the count to start over.
  answer = notices.due(finished(1001));
  ASSERT_TRUE(answer.send);
  EXPECT_EQ(answer.send->id, "download-1001");
}

TEST(DownloadNotices, EachKindIsCountedAsWhatItIs) {
  // Time stands still in this test, so the bound stays used up after the first five.
  std::chrono::steady_clock::time_point now{};
  DownloadNotices notices([&now] { return now; });
  DownloadNotice failed;
  failed.title = "Download failed";
  DownloadNotice blocked;
  blocked.kind = DownloadNotice::Kind::kBlocked;
  blocked.title = "Download blocked";
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(notices.due(failed).send);
  EXPECT_FALSE(notices.due(failed).send);
  EXPECT_FALSE(notices.due(failed).send);
  auto summary = notices.summary();
  EXPECT_EQ(summary.kind, DownloadNotice::Kind::kSummary);
  EXPECT_EQ(summary.title, "2 more downloads failed");
  // With just one kind counted there is nothing for the second line.
  EXPECT_EQ(summary.body, "");
  EXPECT_FALSE(notices.due(blocked).send);
  summary = notices.summary();
  // The two failures are kept from the earlier summary although no new one came. With two kinds
  // counted, failures take the title and blocked downloads the body.
  EXPECT_EQ(summary.title, "2 more downloads failed");
  EXPECT_EQ(summary.body, "1 more download blocked");
}

}  // namespace
}  // namespace shell
