/*
 * Plays short timelines of clicks, print requests and closed dialogs against PagePrinting. Time
 * comes from a variable that the test moves itself, so the limits are hit to the millisecond
 * without waiting. For each request the test compares whether a dialog was allowed, and each
 * answer closes the dialog before it, which has to be up.
 */
#include "shell/core/page_printing.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace shell {
namespace {

using namespace std::chrono_literals;

// One step of a page's life: time passes, the user may click, the page may ask to
// print, and the dialog it got may be answered.
struct Step {
  // Counted from the step before, not from the start of the case. In the first case the steps add
  // up to 0, 1, 2 and 3 s for the first four prints; 57 s more makes 60 s, when the print at 0 s
  // no longer counts and a third place is free again.
  std::chrono::milliseconds after;
  enum What { kInput, kPrint, kAnswer } what;
  // Read for kPrint alone; the other steps leave it at its default.
  bool own_page = true;
  bool shown = false;  // for kPrint: whether the dialog comes up
};

struct Case {
  const char* what;
  std::vector<Step> steps;
};

TEST(PagePrinting, DialogsComeOnlyWhereTheRulesLetThem) {
  const Case cases[] = {
      {"the own page prints without a click, a few times a minute",
       {{0ms, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {1s, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {1s, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {1s, Step::kPrint, true, false},
        // A minute after the first, one more is let through.
        {57s, Step::kPrint, true, true}}},
      {"a page of another origin never prints without a click",
       {{0ms, Step::kPrint, false, false}, {61s, Step::kPrint, false, false}}},
      {"a click lets any page print, past the bound",
       {{0ms, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {0ms, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {0ms, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {0ms, Step::kInput},
        {500ms, Step::kPrint, false, true},
        {0ms, Step::kAnswer},
        {0ms, Step::kInput},
        {1000ms, Step::kPrint, true, true}}},
      {"a click is old a second later",
       {{0ms, Step::kInput}, {1001ms, Step::kPrint, false, false}}},
      {"one click is one dialog, not one per answer",
       {{0ms, Step::kInput},
        {10ms, Step::kPrint, false, true},
        {0ms, Step::kAnswer},
        {10ms, Step::kPrint, false, false}}},
      {"one dialog at a time, click or not",
       {{0ms, Step::kPrint, true, true},
        {0ms, Step::kPrint, true, false},
        {0ms, Step::kInput},
        {0ms, Step::kPrint, true, false},
        {0ms, Step::kAnswer},
        {0ms, Step::kInput},
        {0ms, Step::kPrint, true, true}}},
      {"refused prints do not use up the bound",
       {{0ms, Step::kPrint, true, true},
        {0ms, Step::kPrint, true, false},
        {0ms, Step::kPrint, true, false},
        {0ms, Step::kAnswer},
        {0ms, Step::kPrint, true, true},
        {0ms, Step::kAnswer},
        {0ms, Step::kPrint, true, true}}},
  };
  for (const auto& c : cases) {
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    // The lambda holds now by reference, so each later step's advance is seen by this object. A
    // fresh object per case keeps clicks and counted dialogs from carrying over.
    PagePrinting printing([&] { return now; });
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      // Time moves before the event, so a click followed by {1001ms, kPrint} is 1001 ms old when
      // the request is judged; at 1000 ms it would still count.
      now += step.after;
      switch (step.what) {
        case Step::kInput:
          printing.user_input();
          break;
        case Step::kPrint:
          EXPECT_EQ(printing.print_requested(step.own_page), step.shown)
              << c.what << ", step " << i;
          break;
        case Step::kAnswer:
          // Guards the table as well as the class: an answer makes sense only while a dialog is
          // up. A failure here leaves the whole test, so the cases after it do not run.
          ASSERT_TRUE(printing.dialog_up()) << c.what << ", step " << i;
          printing.dialog_closed();
          break;
      }
    }
  }
}

}  // namespace
}  // namespace shell
