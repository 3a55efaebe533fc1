/*
 * Checks the rule for back and forward steps, which looks only at the schemes of the page shown
 * and of the target.
 */
#include "shell/core/history_guard.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

struct StepCase {
  const char* what;
  const char* shown;
  const char* target;
  bool allowed;
};

// Only a step into the local scheme can be refused, and it is allowed solely from a page that is
// local itself; an empty address counts as not local. The scheme is compared whole and without
// regard to case, so BRIVANE-LOCAL is local while brivane-localx and brivane are not.
TEST(HistoryStepAllowed, NoStepLeadsFromARemotePageIntoALocalOne) {
  const StepCase cases[] = {
      {"remote back to the local start page", "http://127.0.0.1:47380/?desktopToken=t",
       "brivane-local://localhost/", false},
      {"https remote back to a local page", "https://app.brivane.com/",
       "brivane-local://localhost/index.html", false},
      {"the scheme in capitals is still the local scheme", "https://app.brivane.com/",
       "BRIVANE-LOCAL://localhost/", false},
      {"another host of the local scheme", "https://app.brivane.com/", "brivane-local://other/",
       false},
      {"a data page back to a local page", "data:text/html,x", "brivane-local://localhost/", false},
      {"nothing shown", "", "brivane-local://localhost/", false},
      {"local to local", "brivane-local://localhost/a", "brivane-local://localhost/", true},
      {"local forward to remote", "brivane-local://localhost/", "https://app.brivane.com/", true},
      {"remote to remote", "https://app.brivane.com/b", "https://app.brivane.com/a", true},
      {"a look-alike scheme is remote", "https://app.brivane.com/", "brivane-localx://localhost/",
       true},
      {"the application's link scheme is not the local one", "https://app.brivane.com/",
       "brivane://localhost/", true},
  };
  for (const auto& c : cases) {
    // The local scheme is passed in without its colon.
    EXPECT_EQ(history_step_allowed(c.shown, c.target, "brivane-local"), c.allowed) << c.what;
  }
}

}  // namespace
}  // namespace shell
