/*
 * Replays sequences of load signals on a ShownDocument and checks what it reports at the end.
 * committed() keeps the address of the last committed document, while asking() gives that address
 * only when no load is under way and is empty otherwise. A commit, a finish or a failure ends the
 * load. The second test follows the mark left by a frame of another origin, which lasts until the
 * next commit.
 */
#include "shell/core/shown_document.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace shell {
namespace {

using Step = std::function<void(ShownDocument&)>;

Step started() {
  return [](ShownDocument& d) { d.load_started(); };
}
Step redirected() {
  return [](ShownDocument& d) { d.load_redirected(); };
}
// Captured by value, because the step runs long after this argument is gone.
Step committed(std::string uri) {
  return [uri](ShownDocument& d) { d.load_committed(uri); };
}
Step finished() {
  return [](ShownDocument& d) { d.load_finished(); };
}
Step failed() {
  return [](ShownDocument& d) { d.load_failed(); };
}

// `asking` and `committed` are the values expected after the last step; what holds between steps
// is not checked.
struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string asking;
  std::string committed;
};

TEST(ShownDocument, AsksOnlyForTheCommittedDocumentWhileNoLoadIsUnderWay) {
  const std::string app = "https://app.test/";
  const std::string other = "https://other.test/";
  // In the redirect case `other` is committed and finished, then a new load starts and is
  // redirected. The document on show is still `other`, so committed() names it, but asking() is
  // empty until the target commits.
  const Case cases[] = {
      {"nothing shown yet", {}, "", ""},
      {"first load under way", {started()}, "", ""},
      {"first document committed", {started(), committed(app)}, app, app},
      {"finished", {started(), committed(app), finished()}, app, app},
      // The redirect race: the view's address names the target, the page is still `other`.
      {"redirect under way",
       {started(), committed(other), finished(), started(), redirected()},
       "",
       other},
      {"redirect's target committed",
       {started(), committed(other), finished(), started(), redirected(), committed(app)},
       app,
       app},
      {"a load that failed leaves the earlier document",
       {started(), committed(app), finished(), started(), failed()},
       app,
       app},
      {"a load stopped before its commit",
       {started(), committed(app), started(), finished()},
       app,
       app},
      {"a redirect with no start seen still holds", {committed(app), redirected()}, "", app},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so no load or mark carries over.
    ShownDocument document;
    for (const auto& step : c.steps) step(document);
    EXPECT_EQ(document.asking(), c.asking) << c.name;
    EXPECT_EQ(document.committed(), c.committed) << c.name;
  }
}

TEST(ShownDocument, AFrameOfAnotherOriginMarksTheDocumentUntilTheNextOne) {
  const Step other_frame = [](ShownDocument& d) { d.frame_of_other_origin(); };
  const std::string app = "https://app.test/";
  struct Marked {
    const char* name;
    std::vector<Step> steps;
    bool marked;
  };
  // A frame seen between a start and its commit belongs to the outgoing document, so the commit
  // clears the mark. Without a commit, as when the load fails, the marked document is still there
  // and the mark stays.
  const Marked cases[] = {
      {"a document without frames", {started(), committed(app), finished()}, false},
      {"a frame of another origin", {started(), committed(app), other_frame}, true},
      {"still there once loaded", {started(), committed(app), other_frame, finished()}, true},
      {"a frame of the document before", {committed(app), started(), other_frame, committed(app)},
       false},
      {"the next document is clear of it", {committed(app), other_frame, committed(app)}, false},
      {"a load that fails keeps it", {committed(app), other_frame, started(), failed()}, true},
  };
  for (const auto& c : cases) {
    ShownDocument document;
    for (const auto& step : c.steps) step(document);
    EXPECT_EQ(document.holds_other_origins(), c.marked) << c.name;
  }
}

}  // namespace
}  // namespace shell
