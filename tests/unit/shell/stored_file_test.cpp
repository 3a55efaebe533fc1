/*
 * Checks on real files how stored files are read, replaced as a whole and set aside when damaged,
 * and how FileWriter does this for a caller on a main thread. Each test has its own folder, so
 * counting its entries shows any leftover file. The writer is made, used and destroyed on the
 * dispatcher's thread. Its outcomes are collected there, and wait_for() blocks the test until
 * enough of them have come.
 */
#include "shell/core/stored_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

#include "tests/unit/shell/scratch_folder.hpp"
#include "tests/unit/support/fake_window.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Adds nothing but a name for these tests and a base for the writer's fixture.
class StoredFileTest : public ScratchFolderTest {};

TEST_F(StoredFileTest, ReadsOnlyRegularFilesAndNamesTheFileOtherwise) {
  write(folder_ / "regular", "{\"a\": 1}");
  write(folder_ / "empty", "");
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(folder_ / "regular", folder_ / "link");
  const struct {
    const char* name;
    bool ok;
    // An absent file is a success without text, which keeps it apart from an empty file, a success
    // with "".
    std::optional<std::string> text;  // when ok
    const char* why;                  // in the error, when not
  } cases[] = {
      {"regular", true, "{\"a\": 1}", nullptr},
      {"empty", true, "", nullptr},
      {"link", true, "{\"a\": 1}", nullptr},
      {"absent", true, std::nullopt, nullptr},
      {"folder", false, {}, "it is a folder"},
      // Never opened: a FIFO would block the start until a writer came.
      {"fifo", false, {}, "it is a FIFO"},
  };
  for (const auto& c : cases) {
    const std::string path = (folder_ / c.name).string();
    const auto read = read_stored_file(path);
    // Stops the test on a mismatch, since value() and error() below each suit only one of the two
    // results.
    ASSERT_EQ(read.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(read.value(), c.text) << c.name;
    } else {
      EXPECT_NE(read.error().message.find(path), std::string::npos) << read.error().message;
      // `why` is null in the rows that succeed, so it may be used only in this branch.
      EXPECT_NE(read.error().message.find(c.why), std::string::npos) << read.error().message;
    }
  }
  // A device is neither a regular file nor a folder, and is refused as well.
  EXPECT_EQ(read_stored_file("/dev/null").ok(), false);
}

TEST_F(StoredFileTest, WritesReplaceTheWholeFileAndLeaveNoTemporaryBehind) {
  // Neither "made" nor "folders" exists yet, so the first write has to create them.
  const std::string path = (folder_ / "made" / "folders" / "permissions.json").string();
  // Longer than the second text, so a write over the old bytes would leave a tail behind.
  ASSERT_TRUE(write_file_atomically(path, "first version, longer than the second"));
  ASSERT_TRUE(write_file_atomically(path, "second"));
  EXPECT_EQ(read(path), "second");
  // Exactly read and write for the owner, with nothing for group or others.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "made" / "folders"), {}), 1);
  // A folder where the file should be: an error, and the folder untouched.
  fs::create_directories(folder_ / "taken");
  EXPECT_FALSE(write_file_atomically((folder_ / "taken").string(), "x"));
  EXPECT_TRUE(fs::is_directory(folder_ / "taken"));
  // The two entries are "made" and "taken"; a temporary file left by the failed write would be a
  // third.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2);
}

TEST_F(StoredFileTest, ADamagedFileOrFolderIsKeptAsideUnderAFreeName) {
  // The fields are local time, with the year counted from 1900, the month from 0 and daylight
  // saving left to mktime(). The expected stamp 20270104-120509 thus holds in any time zone,
  // provided damaged_name() writes local time too.
  std::tm noon{};
  noon.tm_year = 2027 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 4;
  noon.tm_hour = 12;
  noon.tm_min = 5;
  noon.tm_sec = 9;
  noon.tm_isdst = -1;
  const std::time_t when = std::mktime(&noon);
  const std::string store = (folder_ / "cookies.sqlite").string();
  EXPECT_EQ(damaged_name(store, when), store + ".damaged-20270104-120509");
  EXPECT_EQ(damaged_name(store, when, 3), store + ".damaged-20270104-120509-3");

  // Nothing there: nothing to keep.
  auto kept = keep_aside(store, when);
  ASSERT_TRUE(kept);
  // Success with no name inside means that nothing had to be moved.
  EXPECT_FALSE(kept.value());
  // Twice in the same second: the second gets the next name, the first stays.
  write(store, "first damage");
  kept = keep_aside(store, when);
  ASSERT_TRUE(kept && kept.value());
  EXPECT_EQ(*kept.value(), damaged_name(store, when));
  // The name is free again because the damaged file was moved and not copied. A folder is moved in
  // the same way, with its contents.
  fs::create_directory(store);
  write(fs::path(store) / "inside", "x");
  kept = keep_aside(store, when);
  ASSERT_TRUE(kept && kept.value());
  EXPECT_EQ(*kept.value(), damaged_name(store, when, 2));
  EXPECT_FALSE(fs::exists(store));
  EXPECT_EQ(read(damaged_name(store, when)), "first damage");
  EXPECT_EQ(read(fs::path(damaged_name(store, when, 2)) / "inside"), "x");
}

// Runs the writer on a main thread of its own and waits for its writes.
class FileWriterTest : public StoredFileTest {
 protected:
  void make(const std::string& path) {
    main_->run_sync([&] {
      writer_ = std::make_unique<FileWriter>(path, main_, [this](const FileWriter::Outcome& outcome) {
        outcomes_.push_back(outcome.written.ok());
        kept_aside_.push_back(outcome.kept_aside.value_or(""));
        // Compared for equality, not "at least", because a promise may be fulfilled only once and
        // a later outcome must not set it again.
        if (outcomes_.size() == expected_) done_.set_value();
      });
    });
  }
  // Waits for `count` writes in all.
  void wait_for(std::size_t count) {
    std::future<void> done;
    main_->run_sync([&] {
      expected_ = count;
      // A new promise for each wait, as the previous one may already be used up.
      done_ = std::promise<void>();
      done = done_.get_future();
      // Covers outcomes that came before the wait began; the callback would not signal for them
      // any more.
      if (outcomes_.size() >= count) done_.set_value();
    });
    ASSERT_EQ(done.wait_for(std::chrono::minutes(2)), std::future_status::ready);
  }
  void on_main(const std::function<void(FileWriter&)>& work) {
    main_->run_sync([&] { work(*writer_); });
  }
  void TearDown() override {
    // Destroyed on its own main thread and before the folder is removed, because a writer that
    // goes still writes what waits.
    main_->run_sync([&] { writer_.reset(); });
    StoredFileTest::TearDown();
  }

  std::shared_ptr<testing_support::ThreadDispatcher> main_ =
      std::make_shared<testing_support::ThreadDispatcher>();
  std::unique_ptr<FileWriter> writer_;
  std::vector<bool> outcomes_;
  std::vector<std::string> kept_aside_;
  std::size_t expected_ = 0;
  std::promise<void> done_;
};

TEST_F(FileWriterTest, WritesInOrderAndOnlyTheLatestOfThoseThatWaited) {
  const std::string path = (folder_ / "permissions.json").string();
  make(path);
  // The three writes are asked for in one piece of work. "one" is taken up, "two" is replaced
  // while it waits and "three" is written, so two outcomes come for three requests.
  on_main([](FileWriter& writer) {
    writer.write("one");
    writer.write("two");
    writer.write("three");
  });
  wait_for(2);
  EXPECT_EQ(outcomes_, (std::vector<bool>{true, true}));
  EXPECT_EQ(read(path), "three");
  on_main([](FileWriter& writer) { writer.write("four"); });
  // The count is a total since the writer was made, so this waits for one more write.
  wait_for(3);
  EXPECT_EQ(read(path), "four");
}

TEST_F(FileWriterTest, KeepsADamagedFileAsideOnceBeforeWritingOverIt) {
  const std::string path = (folder_ / "permissions.json").string();
  write(path, "{\"cut\": ");
  make(path);
  on_main([](FileWriter& writer) {
    // Holds for the next write only: the second outcome names no file kept aside.
    writer.keep_aside_first();
    writer.write("{}");
  });
  wait_for(1);
  on_main([](FileWriter& writer) { writer.write("{\"a\": {}}"); });
  wait_for(2);
  ASSERT_EQ(kept_aside_.size(), 2u);
  EXPECT_NE(kept_aside_[0].find("permissions.json.damaged-"), std::string::npos);
  EXPECT_EQ(kept_aside_[1], "");
  EXPECT_EQ(read(kept_aside_[0]), "{\"cut\": ");
  EXPECT_EQ(read(path), "{\"a\": {}}");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2);
}

TEST_F(FileWriterTest, AWriteThatFailsIsToldAndTheNextOneStillWrites) {
  const std::string path = (folder_ / "permissions.json").string();
  // A folder at the file's path makes the first write fail.
  fs::create_directory(path);
  make(path);
  on_main([](FileWriter& writer) { writer.write("{}"); });
  wait_for(1);
  fs::remove(path);
  on_main([](FileWriter& writer) { writer.write("{\"b\": {}}"); });
  wait_for(2);
  EXPECT_EQ(outcomes_, (std::vector<bool>{false, true}));
  EXPECT_EQ(read(path), "{\"b\": {}}");
}

TEST_F(FileWriterTest, WhatWaitsIsWrittenWhenTheWriterGoes) {
  const std::string path = (folder_ / "permissions.json").string();
  make(path);
  on_main([](FileWriter& writer) {
    writer.write("first");
    writer.write("last");
  });
  main_->run_sync([&] { writer_.reset(); });
  // Read without waiting, so the destructor must have finished the last write before it returned.
  EXPECT_EQ(read(path), "last");
}

}  // namespace
}  // namespace shell
