/*
 * Checks the texts and numbers shown while downloads run. Sizes and remaining times are formatted
 * by free functions that look up plural forms through the installed translator. DownloadProgress
 * keeps the state by download id: started adds an entry, received updates it, ended removes it,
 * and rows and launcher derive what is displayed. Times are passed in by the caller, so the test
 * moves the clock without waiting.
 */
#include "shell/core/download_progress.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(DownloadProgress, SizesReadAsPeopleSayThem) {
  // Units step by 1000, with one decimal below ten. The unit is chosen after rounding: 999,600
  // bytes would read 1000 kB and so become 1.0 MB, and 9,960,000 would read 10.0 MB and so loses
  // its decimal.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {980'000, "980 kB"},
      {999'600, "1.0 MB"},
      {1'234'567, "1.2 MB"},
      {9'960'000, "10 MB"},
      {50'000'000, "50 MB"},
      {3'100'000'000, "3.1 GB"},
      {2'000'000'000'000, "2.0 TB"},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(size_text(bytes), expected) << bytes;
  EXPECT_EQ(received_text(1'200'000, 50'000'000), "1.2 MB of 50 MB");
  EXPECT_EQ(received_text(1'200'000, 0), "1.2 MB");
}

TEST(DownloadProgress, TimeLeftIsRoundedUpAndCountedInWords) {
  // Rounding up carries into the next unit: 3599 seconds make 60 minutes, which reads as 1 hour.
  // Zero still shows 1 second.
  const std::pair<std::chrono::seconds, const char*> cases[] = {
      {0s, "1 second left"},    {1s, "1 second left"},     {30s, "30 seconds left"},
      {59s, "59 seconds left"}, {60s, "1 minute left"},    {61s, "2 minutes left"},
      {120s, "2 minutes left"}, {3599s, "1 hour left"},    {3600s, "1 hour left"},
      {3601s, "2 hours left"},  {36000s, "10 hours left"},
  };
  for (const auto& [left, expected] : cases) {
    EXPECT_EQ(time_left_text(left), expected) << left.count();
  }
}

const char* plural_marked(const char* singular, const char* plural, unsigned long n) {
  // The caller gets a bare pointer, so the text has to outlive this call. Map entries don't move
  // when others are added, so pointers returned earlier stay valid.
  static std::map<std::string, std::string> texts;
  const std::string chosen =
      std::string(n == 1 ? singular : plural) + " [" + std::to_string(n) + "]";
  return texts.try_emplace(chosen, chosen).first->second.c_str();
}

TEST(DownloadProgress, CountsGoThroughThePluralLookup) {
  set_translator({nullptr, plural_marked});
  const std::string seconds = time_left_text(5s);
  const std::string bytes = size_text(1);
  // The translator is shared by the whole process, so it is reset before later tests format their
  // texts.
  set_translator({});
  EXPECT_EQ(seconds, "5 seconds left [5]");
  EXPECT_EQ(bytes, "1 byte [1]");
}

TEST(DownloadProgress, RowsAndTheLauncherFollowEachDownloadUntilTheLastEnds) {
  DownloadProgress progress;
  const auto t0 = DownloadProgress::Clock::time_point{} + 100s;
  EXPECT_EQ(progress.launcher(), (DownloadProgress::Launcher{0, 0, false}));

  progress.started(1, "big.iso", t0);
  progress.started(2, "stream.bin", t0);
  progress.received(1, 10'000'000, 50'000'000);
  progress.received(2, 3'000, 0);  // size not known

  // Too early for an estimate.
  auto rows = progress.rows(t0 + 1s);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.at(1).name, "big.iso");
  EXPECT_EQ(rows.at(1).received, "10 MB of 50 MB");
  EXPECT_FALSE(rows.at(1).left);
  EXPECT_DOUBLE_EQ(rows.at(1).fraction, 0.2);

  // 10 MB in 10 s: 40 MB more take 40 s. The one without a size has no estimate.
  rows = progress.rows(t0 + 10s);
  EXPECT_EQ(rows.at(1).left, "40 seconds left");
  EXPECT_EQ(rows.at(2).received, "3.0 kB");
  EXPECT_FALSE(rows.at(2).left);
  // A fraction of -1 marks an unknown size, which keeps it apart from a download that has received
  // nothing yet.
  EXPECT_EQ(rows.at(2).fraction, -1);
  // Both downloads are counted, but the fraction covers only the one with a known size: 10 of 50
  // MB is 0.2. Once that one ends, the count is 1 and the fraction drops to 0.
  EXPECT_EQ(progress.launcher(), (DownloadProgress::Launcher{2, 0.2, true}));

  progress.ended(1);
  EXPECT_EQ(progress.launcher(), (DownloadProgress::Launcher{1, 0, true}));
  progress.ended(2);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(progress.launcher(), (DownloadProgress::Launcher{0, 0, false}));
  // The suffix is appended even if the identifier already ends in .desktop, so it appears twice
  // here.
  EXPECT_EQ(launcher_app_uri("com.talvent.brivane.desktop"),
            "application://com.talvent.brivane.desktop.desktop");
  progress.received(2, 5, 10);  // after its end: nothing comes back
  EXPECT_TRUE(progress.rows(t0).empty());
}

}  // namespace
}  // namespace shell
