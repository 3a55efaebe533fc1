/*
 * Drives an Opener against a fake launcher and compares three records of a call: what reached the
 * launcher, what the caller was told and what the diagnostics say. The fixture starts the opener
 * on a fake app, and the tests set the launcher's answer before they call. The caller's message
 * may quote the link or path in full, while the diagnostics must not show it.
 */
#include "shell/plugins/opener/opener.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/support/fake_app.hpp"
#include "tests/unit/support/recorded_diagnostics.hpp"
#include "tests/unit/support/temp_folder.hpp"

namespace shell::plugins {
namespace {

// Holds the answer given to a callback; the empty optional tells "never called" from a failure.
// The callback captures this object by pointer, so the object must stay in place until the answer
// has come.
struct Outcome {
  std::optional<Result<void>> got;
  Opener::Done done() {
    return [this](Result<void> outcome) { got = std::move(outcome); };
  }
  std::string text() const {
    if (!got) return "no answer";
    return got->ok() ? "done" : got->error().message;
  }
};

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(opener_.initialize(app_, nullptr)); }

  testing_support::FakeApp app_;
  // Refers into app_, which is declared first and is therefore constructed before it.
  testing_support::FakeLauncher& launcher_ = app_.fake_launcher;
  Opener opener_;
  testing_support::RecordedDiagnostics diagnostics_;
};

TEST_F(OpenerTest, OpensThroughTheLauncherAndReportsWithoutTheLink) {
  const std::string link = "https://accounts.example/auth?state=secret-state";
  struct Case {
    const char* what;
    Result<void> launcher_answer;
    const char* outcome;
    const char* diagnostic;
  };
  // The refusal quotes the link twice, so shortening only its first occurrence would fail the
  // case: the caller's text keeps both copies, the diagnostic has "…" for both.
  const Case cases[] = {
      {"opened", success(), "done", "opener: opening a https link: done"},
      {"refused, the desktop's message quoting the link",
       Error{"no handler for " + link + " (" + link + ")"},
       "no handler for https://accounts.example/auth?state=secret-state "
       "(https://accounts.example/auth?state=secret-state)",
       "opener: opening a https link: no handler for … (…)"},
  };
  for (const auto& c : cases) {
    launcher_.outcome = c.launcher_answer;
    // The fakes are shared by the cases and add up what they record, so they are emptied before
    // the next call.
    launcher_.opened.clear();
    diagnostics_.messages.clear();
    Outcome outcome;
    opener_.open_url(link, outcome.done());
    EXPECT_EQ(launcher_.opened, std::vector<std::string>{link}) << c.what;
    EXPECT_EQ(outcome.text(), c.outcome) << c.what;
    EXPECT_EQ(diagnostics_.messages, std::vector<std::string>{c.diagnostic}) << c.what;
  }
  // The caller that does not wait for the outcome still has it in the diagnostics.
  diagnostics_.messages.clear();
  // The launcher still holds the refusal of the last case, hence the failure expected here.
  opener_.open_url(link);
  EXPECT_EQ(diagnostics_.messages,
            std::vector<std::string>{"opener: opening a https link: no handler for … (…)"});
}

TEST_F(OpenerTest, RevealsOnlyAnExistingAbsolutePath) {
  const testing_support::TempFolder folder("opener-test");
  const std::string root = folder.path().string();
  const std::string file = root + "/report.csv";
  std::ofstream(file) << "a\n";
  launcher_.outcome = success();
  struct Case {
    std::string path;
    bool revealed;
    std::string outcome;
  };
  // A relative path and an empty one get the same answer as an absent file, with the path as the
  // caller wrote it.
  const Case cases[] = {
      {file, true, "done"},
      {root + "/absent.csv", false, "no such file: " + root + "/absent.csv"},
      {"report.csv", false, "no such file: report.csv"},
      {"", false, "no such file: "},
  };
  for (const auto& c : cases) {
    launcher_.revealed.clear();
    diagnostics_.messages.clear();
    Outcome outcome;
    opener_.reveal_item_in_dir(c.path, outcome.done());
    EXPECT_EQ(launcher_.revealed.size(), c.revealed ? 1u : 0u) << c.path;
    EXPECT_EQ(outcome.text(), c.outcome) << c.path;
    // Fatal on a wrong count, because the next checks index the first message.
    ASSERT_EQ(diagnostics_.messages.size(), 1u) << c.path;
    EXPECT_EQ(diagnostics_.messages[0].find("report.csv"), std::string::npos) << c.path;
    EXPECT_EQ(diagnostics_.messages[0].find("absent.csv"), std::string::npos) << c.path;
  }
}

TEST(Opener, BeforeItsStartItOpensNothing) {
  Opener opener;
  Outcome outcome;
  // Without initialize the callback is still called, so a caller waiting for an answer gets one.
  opener.open_url("https://example.org/", outcome.done());
  EXPECT_EQ(outcome.text(), "the opener is not started");
}

}  // namespace
}  // namespace shell::plugins
