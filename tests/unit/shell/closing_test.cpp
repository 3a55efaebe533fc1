#include "shell/core/closing.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/translate.hpp"

namespace shell {
namespace {

enum class Event {
  kClose,
  kCloseWhileDownloading,
  kKeepDownloading,
  kCancelDownloads,
  kQuestion,
  kStay,
  kLeave,
  kPageClosed,
  kBoundExpired,
  kEnd,
};

const char* name(Event event) {
  switch (event) {
    case Event::kClose:
      return "close requested";
    case Event::kCloseWhileDownloading:
      return "close requested while downloading";
    case Event::kKeepDownloading:
      return "user keeps downloading";
    case Event::kCancelDownloads:
      return "user cancels the downloads";
    case Event::kQuestion:
      return "question arrived";
    case Event::kStay:
      return "user stays";
    case Event::kLeave:
      return "user leaves";
    case Event::kPageClosed:
      return "view closed";
    case Event::kBoundExpired:
      return "bound expired";
    case Event::kEnd:
      return "the session asks the application to end";
  }
  return "?";
}

ClosingStep tell(CloseNegotiation& negotiation, Event event) {
  switch (event) {
    case Event::kClose:
      return negotiation.close_requested();
    case Event::kCloseWhileDownloading:
      return negotiation.close_requested(true);
    case Event::kKeepDownloading:
      return negotiation.downloads_answered(false);
    case Event::kCancelDownloads:
      return negotiation.downloads_answered(true);
    case Event::kQuestion:
      return negotiation.question_arrived();
    case Event::kStay:
      return negotiation.question_answered(false);
    case Event::kLeave:
      return negotiation.question_answered(true);
    case Event::kPageClosed:
      return negotiation.page_closed();
    case Event::kBoundExpired:
      return negotiation.bound_expired();
    case Event::kEnd:
      return negotiation.end_requested();
  }
  return ClosingStep::kNothing;
}

struct Row {
  Event event;
  ClosingStep step;
};

struct Case {
  const char* what;
  std::vector<Row> rows;
  bool closing_at_end;
  bool cancel_downloads_at_end = false;
};

TEST(CloseNegotiation, AnswersEachEventWithTheStepToCarryOut) {
  using E = Event;
  using S = ClosingStep;
  const Case cases[] = {
      {"the user asks and the page agrees",
       {{E::kClose, S::kAskPage}, {E::kPageClosed, S::kCloseWithGrace}},
       true},
      {"the page asks, the user stays, and the next close asks again",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kStay, S::kNothing},
        {E::kPageClosed, S::kNothing},
        {E::kClose, S::kAskPage}},
       false},
      {"the user leaves: a new bound for the unload handlers, then the page agrees",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kLeave, S::kArmBound},
        {E::kPageClosed, S::kCloseWithGrace}},
       true},
      {"the user leaves and the unload hangs",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kLeave, S::kArmBound},
        {E::kBoundExpired, S::kTerminateAndClose}},
       true},
      {"the page never answers",
       {{E::kClose, S::kAskPage},
        {E::kBoundExpired, S::kTerminateAndClose},
        {E::kPageClosed, S::kNothing},
        {E::kClose, S::kNothing},
        {E::kBoundExpired, S::kNothing}},
       true},
      {"the page's own window.close() keeps the window",
       {{E::kPageClosed, S::kNothing}, {E::kClose, S::kAskPage}},
       false},
      {"further requests while the page decides add nothing",
       {{E::kClose, S::kAskPage},
        {E::kClose, S::kNothing},
        {E::kQuestion, S::kShowQuestion},
        {E::kClose, S::kNothing},
        {E::kLeave, S::kArmBound}},
       false},
      {"no bound ends the window while the question is up",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kBoundExpired, S::kNothing},
        {E::kStay, S::kNothing},
        {E::kBoundExpired, S::kNothing}},
       false},
      {"one question at a time",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kQuestion, S::kNothing},
        {E::kLeave, S::kArmBound}},
       false},
      {"a question about the page's own navigation closes nothing",
       {{E::kQuestion, S::kShowQuestion}, {E::kLeave, S::kNothing}, {E::kPageClosed, S::kNothing}},
       false},
      {"a close asked for during a navigation's question waits for the answer: leave",
       {{E::kQuestion, S::kShowQuestion},
        {E::kClose, S::kNothing},
        {E::kLeave, S::kAskPage},
        {E::kPageClosed, S::kCloseWithGrace}},
       true},
      {"a close asked for during a navigation's question waits for the answer: stay",
       {{E::kQuestion, S::kShowQuestion},
        {E::kClose, S::kNothing},
        {E::kStay, S::kNothing},
        {E::kPageClosed, S::kNothing},
        {E::kClose, S::kAskPage}},
       false},
      {"an answer with no question up",
       {{E::kLeave, S::kNothing}, {E::kClose, S::kAskPage}, {E::kStay, S::kNothing}},
       false},
      {"downloads are asked about before the page; cancelling them goes on to the page",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kCloseWhileDownloading, S::kNothing},
        {E::kCancelDownloads, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kLeave, S::kArmBound},
        {E::kPageClosed, S::kCloseWithGrace}},
       true,
       true},
      {"keeping them keeps the window: the page is not asked, nor closes it",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kKeepDownloading, S::kNothing},
        {E::kPageClosed, S::kNothing},
        {E::kBoundExpired, S::kNothing},
        {E::kKeepDownloading, S::kNothing}},
       false},
      {"after keeping them, the next close asks again and may cancel them",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kKeepDownloading, S::kNothing},
        {E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kCancelDownloads, S::kAskPage},
        {E::kPageClosed, S::kCloseWithGrace}},
       true,
       true},
      {"after keeping them, a close once they ended asks only the page",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kKeepDownloading, S::kNothing},
        {E::kClose, S::kAskPage},
        {E::kPageClosed, S::kCloseWithGrace}},
       true},
      {"staying on the page forgets the choice to cancel them",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kCancelDownloads, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kStay, S::kNothing},
        {E::kCloseWhileDownloading, S::kAskDownloads}},
       false},
      {"the session asks the application to end: the page, and the downloads ended",
       {{E::kEnd, S::kAskPage}, {E::kEnd, S::kNothing}, {E::kPageClosed, S::kCloseWithGrace},
        {E::kEnd, S::kNothing}},
       true,
       true},
      {"the session asks while the downloads question is up: it asks nothing more",
       {{E::kCloseWhileDownloading, S::kAskDownloads},
        {E::kEnd, S::kAskPage},
        {E::kKeepDownloading, S::kNothing},
        {E::kPageClosed, S::kCloseWithGrace}},
       true,
       true},
      {"the page's question then waits for an answer only within the bound",
       {{E::kEnd, S::kAskPage},
        {E::kQuestion, S::kShowQuestionWithinBound},
        {E::kBoundExpired, S::kTerminateAndClose}},
       true,
       true},
      {"someone there answers: leaving closes, staying keeps everything",
       {{E::kEnd, S::kAskPage},
        {E::kQuestion, S::kShowQuestionWithinBound},
        {E::kStay, S::kNothing},
        {E::kBoundExpired, S::kNothing},
        {E::kCloseWhileDownloading, S::kAskDownloads}},
       false},
      {"a question up when the session asks gets the bound",
       {{E::kClose, S::kAskPage},
        {E::kQuestion, S::kShowQuestion},
        {E::kEnd, S::kArmBound},
        {E::kBoundExpired, S::kTerminateAndClose}},
       true,
       true},
      {"so does a question about the page's own navigation",
       {{E::kQuestion, S::kShowQuestion},
        {E::kEnd, S::kArmBound},
        {E::kLeave, S::kArmBound},
        {E::kPageClosed, S::kCloseWithGrace}},
       true,
       true},
      {"a closed window takes no more steps",
       {{E::kClose, S::kAskPage},
        {E::kPageClosed, S::kCloseWithGrace},
        {E::kClose, S::kNothing},
        {E::kPageClosed, S::kNothing},
        {E::kBoundExpired, S::kNothing}},
       true},
  };
  for (const auto& c : cases) {
    CloseNegotiation negotiation;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(tell(negotiation, c.rows[i].event), c.rows[i].step)
          << c.what << ", step " << i << " (" << name(c.rows[i].event) << ")";
    }
    EXPECT_EQ(negotiation.closing(), c.closing_at_end) << c.what;
    EXPECT_EQ(negotiation.cancel_downloads(), c.cancel_downloads_at_end) << c.what;
  }
}

TEST(LogoutHold, HoldsTheLogoutWhileSomethingWouldBeLost) {
  EXPECT_EQ(logout_hold_reason(false, false), std::nullopt);
  EXPECT_EQ(logout_hold_reason(true, false), "A download is in progress");
  EXPECT_EQ(logout_hold_reason(true, true), "A download is in progress");
  EXPECT_EQ(logout_hold_reason(false, true), "A page asks whether you want to leave it");
}

TEST(LeaveQuestion, IsAskedInEnglishUnlessACatalogueTranslatesIt) {
  const LeaveQuestion english = leave_question();
  EXPECT_STREQ(english.title, "Are you sure you want to leave this page?");
  EXPECT_STREQ(english.detail, "Changes you made may not be saved.");
  EXPECT_STREQ(english.stay, "_Stay");
  EXPECT_STREQ(english.leave, "_Leave");

  static std::vector<std::string> looked_up;
  looked_up.clear();
  set_translator({[](const char* message) -> const char* {
                    looked_up.emplace_back(message);
                    return "translated";
                  },
                  nullptr});
  const LeaveQuestion translated = leave_question();
  set_translator({});
  EXPECT_EQ(looked_up,
            (std::vector<std::string>{english.title, english.detail, english.stay, english.leave}));
  for (const char* text :
       {translated.title, translated.detail, translated.stay, translated.leave}) {
    EXPECT_STREQ(text, "translated");
  }
}

TEST(DownloadsQuestion, OffersToKeepThemOrCancelThem) {
  const DownloadsQuestion texts = downloads_question();
  EXPECT_STREQ(texts.title, "A download is in progress");
  EXPECT_STREQ(texts.keep, "_Keep Downloading");
  EXPECT_STREQ(texts.cancel, "_Cancel Download and Quit");
}

TEST(QuitStep, ClosesEveryWindowThroughItsCloseAndEndsAtOnceWithNone) {
  EXPECT_EQ(quit_step(0), QuitStep::kEndNow);
  EXPECT_EQ(quit_step(1), QuitStep::kCloseEachWindow);
  EXPECT_EQ(quit_step(3), QuitStep::kCloseEachWindow);
}

}  // namespace
}  // namespace shell
