/*
 * Runs make_private_folder on real directories and checks the resulting permission bits, the
 * content left in place and the exact error messages. Each fixture test gets its own temporary
 * root and a fixed umask, and teardown puts the mask back and deletes the tree. The
 * application_folders test needs no fixture, as it compares path strings alone.
 */
#include "shell/core/private_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

namespace fs = std::filesystem;

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside this string, so pattern holds the real path only after the
    // call.
    std::string pattern = (fs::temp_directory_path() / "private-folder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Under this mask a plain mkdir asking for 0777 yields 0755, so a mode of 0700 in a test
    // cannot come from the mask. The mask belongs to the whole process, hence the restore in
    // TearDown.
    previous_mask_ = ::umask(022);  // as a usual session has it
  }
  void TearDown() override {
    ::umask(previous_mask_);
    fs::remove_all(root_);
  }
  static unsigned mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits but keeps setuid, setgid and sticky, so a stray one of those also
    // fails a comparison with 0700.
    return info.st_mode & 07777;
  }
  fs::path root_;
  mode_t previous_mask_ = 0;
};

TEST_F(PrivateFolder, CreatesTheFolderAndItsMissingParentsPrivate) {
  const fs::path folder = root_ / "share" / "com.example.app";
  ASSERT_TRUE(make_private_folder(folder.string()));
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(root_ / "share"), 0700u);
}

TEST_F(PrivateFolder, NarrowsAFolderAnEarlierRunLeftOpenAndKeepsItsContent) {
  const fs::path folder = root_ / "cache";
  fs::create_directories(folder / "WebKitCache");
  ::chmod(folder.c_str(), 0755);
  std::ofstream(folder / "cookies.sqlite") << "kept";
  ASSERT_TRUE(make_private_folder(folder.string()));
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_TRUE(fs::exists(folder / "cookies.sqlite"));
  EXPECT_TRUE(fs::is_directory(folder / "WebKitCache"));
}

// mkdtemp makes the root 0700, so it is widened first; otherwise a parent wrongly narrowed would
// look the same as one left alone.
TEST_F(PrivateFolder, LeavesExistingParentsAlone) {
  ::chmod(root_.c_str(), 0755);
  ASSERT_TRUE(make_private_folder((root_ / "app").string()));
  EXPECT_EQ(mode(root_), 0755u);
}

TEST_F(PrivateFolder, RefusesAFileInThePlaceOfTheFolder) {
  const fs::path file = root_ / "data";
  std::ofstream(file) << "not a folder";
  const auto made = make_private_folder(file.string());
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "not a folder: " + file.string());
  // No directory can exist beneath a regular file, so the failure here comes from a parent rather
  // than the last component.
  EXPECT_FALSE(make_private_folder((file / "below").string()));
}

TEST_F(PrivateFolder, RefusesALinkOrAFolderOfAnotherUserAndChangesNothing) {
  // A folder of the user's elsewhere, which a planted link points to.
  const fs::path target = root_ / "elsewhere";
  fs::create_directories(target);
  ::chmod(target.c_str(), 0755);
  fs::create_directory_symlink(target, root_ / "linked");
  fs::create_directories(root_ / "foreign");
  ::chmod((root_ / "foreign").c_str(), 0755);
  const bool as_root = ::geteuid() == 0;
  // Only root can give a folder to another user ("nobody").
  if (as_root) {
    ASSERT_EQ(::chown((root_ / "foreign").c_str(), 65534, 65534), 0);
  }
  struct Case {
    const char* name;
    std::string error;
  };
  const Case cases[] = {
      {"linked", "the folder is a symbolic link: " + (root_ / "linked").string()},
      {"foreign", "the folder belongs to another user: " + (root_ / "foreign").string()},
  };
  for (const auto& c : cases) {
    // Without root the chown was skipped and the folder still belongs to the current user, so
    // there is nothing to refuse.
    if (std::string(c.name) == "foreign" && !as_root) continue;
    const auto made = make_private_folder((root_ / c.name).string());
    ASSERT_FALSE(made) << c.name;
    EXPECT_EQ(made.error().message, c.error) << c.name;
  }
  // stat follows links, and 0755 here shows that the refused call did not narrow the target
  // through the link.
  EXPECT_EQ(mode(target), 0755u);
  if (as_root) {
    EXPECT_EQ(mode(root_ / "foreign"), 0755u);
  }
}

TEST(ApplicationFolders, OneFolderOfTheIdentifierInEachHome) {
  struct Case {
    std::string data_home;
    std::string cache_home;
    ApplicationFolders expected;
  };
  // The second row has trailing slashes: "/data/" must give "/data/com.example.app", with no
  // doubled separator.
  const Case cases[] = {
      {"/home/ana/.local/share", "/home/ana/.cache",
       {"/home/ana/.local/share/com.example.app", "/home/ana/.cache/com.example.app"}},
      {"/data/", "/cache/", {"/data/com.example.app", "/cache/com.example.app"}},
  };
  for (const auto& c : cases) {
    const ApplicationFolders folders = application_folders(c.data_home, c.cache_home,
                                                           "com.example.app");
    EXPECT_EQ(folders.data, c.expected.data) << c.data_home;
    EXPECT_EQ(folders.cache, c.expected.cache) << c.cache_home;
  }
}

}  // namespace
}  // namespace shell
