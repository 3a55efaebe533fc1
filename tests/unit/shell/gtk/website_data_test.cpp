// The guard against the web engine's speculative-load records, on a folder laid out
// as the engine lays out its disk cache, with the engine's steps made by hand.
#include "shell/gtk/website_data.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace shell::gtk {
namespace {
namespace fs = std::filesystem;

class SpeculativeLoadGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/brivane-guard-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the main loop until `done` holds, for at most 10 s of waiting.
  static bool settle_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return true;
  }
  static bool plain_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
  }
  fs::path version() const { return root_ / "WebKitCache" / "Version 17"; }
  fs::path partition(const std::string& name) const { return version() / "Records" / name; }
  void write_salt() const {
    fs::create_directories(version());
    std::ofstream(version() / "salt", std::ios::binary).write(kSalt, sizeof kSalt);
  }

  // A cache's salt and the name WebKitGTK 2.50 gave the partition of the first-party
  // records in that cache.
  static constexpr char kSalt[] = {'\x19', '\x9e', '\x96', '\x88', '\x6f', '\x4a', '\xb7', '\x10'};
  static constexpr const char* kFirstParty = "A59018EA6CF8C30875F9277A7EBB671BE805274D";

  fs::path root_;
};

TEST_F(SpeculativeLoadGuardTest, APartitionMadeWhileRunningGetsAPlainFileInsteadOfTheFolder) {
  SpeculativeLoadGuard guard(root_.string());
  fs::create_directories(partition("P1") / "Resource");
  EXPECT_TRUE(settle_until([&] { return plain_file(partition("P1") / "SubResources"); }));
}

TEST_F(SpeculativeLoadGuardTest, APartitionThereBeforeTheStartIsRefusedAndARecordInItRemoved) {
  fs::create_directories(partition("P1") / "SubResources");
  std::ofstream(partition("P1") / "SubResources" / "record") << "https://x/?token=t";
  SpeculativeLoadGuard guard(root_.string());
  EXPECT_TRUE(plain_file(partition("P1") / "SubResources"));
}

// Should the engine take the plain file away and make its folder after all, the
// folder goes again, with what was written in it.
TEST_F(SpeculativeLoadGuardTest, TheFolderMadeAfterTheFileWasTakenAwayGoesAgain) {
  SpeculativeLoadGuard guard(root_.string());
  fs::create_directories(partition("P1") / "Resource");
  ASSERT_TRUE(settle_until([&] { return plain_file(partition("P1") / "SubResources"); }));

  fs::remove(partition("P1") / "SubResources");
  fs::create_directory(partition("P1") / "SubResources");
  std::ofstream(partition("P1") / "SubResources" / "record") << "https://x/?token=t";
  EXPECT_TRUE(settle_until([&] { return plain_file(partition("P1") / "SubResources"); }));
  EXPECT_FALSE(fs::exists(partition("P1") / "SubResources" / "record"));
}

TEST_F(SpeculativeLoadGuardTest, TheFileTakenAwayIsPutBack) {
  SpeculativeLoadGuard guard(root_.string());
  fs::create_directories(partition("P1") / "Resource");
  ASSERT_TRUE(settle_until([&] { return plain_file(partition("P1") / "SubResources"); }));
  fs::remove(partition("P1") / "SubResources");
  EXPECT_TRUE(settle_until([&] { return plain_file(partition("P1") / "SubResources"); }));
  // The other records stay.
  EXPECT_TRUE(fs::is_directory(partition("P1") / "Resource"));
}

// The first-party partition is made, refused, before the engine stores anything in
// it, whether its salt was there before the start or is written while running.
TEST_F(SpeculativeLoadGuardTest, TheFirstPartyPartitionIsRefusedOnceTheSaltIsThere) {
  write_salt();
  SpeculativeLoadGuard guard(root_.string());
  EXPECT_TRUE(plain_file(partition(kFirstParty) / "SubResources"));
}

TEST_F(SpeculativeLoadGuardTest, ASaltWrittenWhileRunningRefusesTheFirstPartyPartition) {
  SpeculativeLoadGuard guard(root_.string());
  fs::create_directories(version());
  // Made empty first, as a writer does, then written and closed.
  std::ofstream salt(version() / "salt", std::ios::binary);
  ASSERT_TRUE(settle_until([&] { return fs::exists(version() / "salt"); }));
  for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  salt.write(kSalt, sizeof kSalt);
  salt.close();
  EXPECT_TRUE(settle_until([&] { return plain_file(partition(kFirstParty) / "SubResources"); }));
  // No partition named after the empty salt was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(version() / "Records"), fs::directory_iterator()),
            1);
}

}  // namespace
}  // namespace shell::gtk
