/*
 * Checks how a suggested name becomes a usable file name, and how finished downloads reach their
 * folder without replacing anything. The name tests call pure string functions and are mostly
 * about the limit of 255 bytes. The folder tests go through real files: finished() makes a
 * workspace and writes a file in it, place_without_overwrite gives that file a free name, and the
 * workspace is removed afterwards. The last tests settle which leftover folders may be removed as
 * workspaces.
 */
#include "shell/core/download_name.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/unit/shell/scratch_folder.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The limit is 255 bytes with the extension kept: 300 letters plus ".csv" become 251 + 4. A
// leading dash gets an underscore in front, so that a command would not read the name as an
// option, and this counts towards the limit: 2 + 249 + 4. The dash is looked for after folders,
// spaces and dots are stripped, as " .-x.sh" and "dir/-n" show.
TEST(DownloadName, SuggestedNamesBecomeOnePlainFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.csv", "report.csv"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"dir\\evil.desktop", "evil.desktop"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {"line\nbreak\x7f.txt", "linebreak.txt"},
      {"..", "download"},
      {"", "download"},
      {"Überblick 2026.pdf", "Überblick 2026.pdf"},
      {std::string(300, 'a') + ".csv", std::string(251, 'a') + ".csv"},
      {"-rf.txt", "_-rf.txt"},
      {"--help", "_--help"},
      {" .-x.sh", "_-x.sh"},
      {"dir/-n", "_-n"},
      {"a-b.txt", "a-b.txt"},
      {"-" + std::string(300, 'a') + ".csv", "_-" + std::string(249, 'a') + ".csv"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(safe_file_name(suggested), expected) << suggested;
  }
}

TEST(DownloadName, APartialFileStillHasAFileNameWithTheEnginesSuffix) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.csv", "report.csv"},
      {std::string(255, 'a'), std::string(244, 'a')},
      {std::string(251, 'a') + ".csv", std::string(240, 'a') + ".csv"},
      {std::string(244, 'a'), std::string(244, 'a')},
  };
  // The expected names stop at 244 bytes, which leaves 11 for the suffix. 251 letters and ".csv"
  // lose 11 letters from the stem, while a name of exactly 244 bytes stays as it is.
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(partial_file_name(name), expected) << name.size();
    EXPECT_LE(partial_file_name(name).size() + kPartialSuffix.size(), 255u) << name.size();
  }
}

TEST(DownloadName, ACutNeverSplitsAUtf8Sequence) {
  std::string two_byte_characters;
  for (int i = 0; i < 150; ++i) two_byte_characters += "\xC3\xA9";  // é
  const std::string name = safe_file_name(two_byte_characters);
  // The 300 bytes are 150 characters of two bytes each. A cut at 255 would keep half of the 128th,
  // so the name ends at 254, after 127 whole ones.
  EXPECT_EQ(name.size(), 254u);
  EXPECT_EQ(name, two_byte_characters.substr(0, 254));
}

TEST(DownloadName, NumberedNamesKeepTheExtension) {
  struct Case {
    const char* name;
    unsigned n;
    const char* expected;
  } const cases[] = {
      {"report.csv", 0, "report.csv"},       {"report.csv", 1, "report (1).csv"},
      {"report.csv", 12, "report (12).csv"}, {"archive.tar.gz", 2, "archive (2).tar.gz"},
      {"README", 1, "README (1)"},           {".profile", 1, ".profile (1)"},
      {"v1.2.zip", 1, "v1.2 (1).zip"},       {"tar.gz", 1, "tar (1).gz"},
  };
  // A dot at the front starts no extension, so ".profile" gets its number at the end. ".tar.gz"
  // stays together behind a stem, while "tar.gz" alone splits before ".gz".
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.expected);
  // The number takes its 4 bytes from the stem: 247 + 4 + 4 = 255.
  EXPECT_EQ(numbered_name(std::string(251, 'a') + ".csv", 3).size(), 255u);
  EXPECT_TRUE(numbered_name(std::string(251, 'a') + ".csv", 3).ends_with(" (3).csv"));
}

class DownloadFolder : public ScratchFolderTest {
 protected:
  // A finished download in its own workspace.
  std::string finished(const std::string& text) {
    auto workspace = make_download_workspace(folder_.string(), ".test-download-");
    EXPECT_TRUE(workspace) << workspace.error().message;
    const std::string file = workspace.value() + "/report.csv";
    write(file, text);
    workspaces_.push_back(workspace.value());
    return file;
  }

  // The workspaces made by finished(), for a test that has to remove them before it counts what is
  // left in the folder.
  std::vector<std::string> workspaces_;
};

TEST_F(DownloadFolder, ExistingFilesSurviveAndEachDownloadGetsTheNextName) {
  write(folder_ / "report.csv", "the user's own file");
  write(folder_ / "report (2).csv", "another one");
  // "report.csv" is taken, so the first download gets (1). The second finds (1) and (2) taken and
  // gets (3), and the third gets (4).
  const std::string expected[] = {"report (1).csv", "report (3).csv", "report (4).csv"};
  for (int i = 0; i < 3; ++i) {
    auto placed = place_without_overwrite(finished("download " + std::to_string(i)),
                                          folder_.string(), "report.csv");
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(placed.value(), (folder_ / expected[i]).string());
    EXPECT_EQ(read(placed.value()), "download " + std::to_string(i));
  }
  EXPECT_EQ(read(folder_ / "report.csv"), "the user's own file");
  EXPECT_EQ(read(folder_ / "report (2).csv"), "another one");
  for (const auto& workspace : workspaces_) remove_download_workspace(workspace);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 5);  // the two of the user's and three downloads; no workspace left
}

TEST_F(DownloadFolder, AFolderOfTheNameIsNotReplacedEither) {
  fs::create_directory(folder_ / "report.csv");
  auto placed = place_without_overwrite(finished("x"), folder_.string(), "report.csv");
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed.value(), (folder_ / "report (1).csv").string());
  EXPECT_TRUE(fs::is_directory(folder_ / "report.csv"));
}

TEST_F(DownloadFolder, AFailedDownloadLeavesNothingBehind) {
  const std::string partial = finished("half of it");
  // The workspace is the parent folder of the partial file, so removing it takes the file along.
  remove_download_workspace(fs::path(partial).parent_path().string());
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST(DownloadName, OnlyTheExactWorkspaceShapeIsOurs) {
  const std::pair<const char*, bool> cases[] = {
      {".brivane-download-Ab3dZ9", true},
      {".brivane-download-000000", true},
      {".brivane-download-Ab3dZ", false},    // shorter tail
      {".brivane-download-Ab3dZ90", false},  // longer tail
      {".brivane-download-old-01", false},   // not letters and digits only
      {".brivane-download-Ab3d.9", false},
      {"brivane-download-Ab3dZ9", false},  // not hidden: not the prefix
      {".brivane-downloads-Ab3dZ", false},
      {".other-download-Ab3dZ9", false},
      {".brivane-download-", false},
  };
  for (const auto& [name, ours] : cases) {
    EXPECT_EQ(is_download_workspace_name(name, ".brivane-download-"), ours) << name;
  }
  // An empty prefix matches nothing, though these six characters would fit the tail. Otherwise a
  // user's own folder with a six-letter name could pass for a workspace.
  EXPECT_FALSE(is_download_workspace_name("Ab3dZ9", ""));
}

TEST_F(DownloadFolder, WorkspacesLeftByAnEarlierRunGoAndNothingElse) {
  const std::string left = finished("half of it");
  fs::create_directory(folder_ / ".test-download-mine");  // the user's own
  write(folder_ / ".test-download-mine" / "notes.txt", "kept");
  write(folder_ / ".test-download-AAAAAA", "a file of that name, not a folder");
  fs::create_directory(folder_ / "target");
  fs::create_directory_symlink(folder_ / "target", folder_ / ".test-download-BBBBBB");

  // Of these entries just the folder made by finished() may go: "mine" has four characters instead
  // of six, AAAAAA is a plain file, and BBBBBB is a link, whose target must stay as well.
  remove_left_workspaces(folder_.string(), ".test-download-");

  EXPECT_FALSE(fs::exists(fs::path(left).parent_path()));
  EXPECT_EQ(read(folder_ / ".test-download-mine" / "notes.txt"), "kept");
  EXPECT_TRUE(fs::is_regular_file(folder_ / ".test-download-AAAAAA"));
  EXPECT_TRUE(fs::is_symlink(folder_ / ".test-download-BBBBBB"));
  EXPECT_TRUE(fs::is_directory(folder_ / "target"));
}

}  // namespace
}  // namespace shell
