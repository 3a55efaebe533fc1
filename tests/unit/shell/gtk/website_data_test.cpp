// The guard against the web engine's speculative-load records, on a folder laid out
// as the engine lays out its disk cache, with the engine's steps made by hand.
#include "shell/gtk/website_data.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
  fs::path partition(const std::string& name) const {
    return root_ / "WebKitCache" / "Version 17" / "Records" / name;
  }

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

}  // namespace
}  // namespace shell::gtk
