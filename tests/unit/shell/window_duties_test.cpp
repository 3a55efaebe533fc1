/*
 * Pins down which duties the two kinds of take-on function call, and in what order, by running
 * them against recorders that append a name for each call. The lists are compared whole, so a duty
 * that is missing, repeated or out of place fails in the same way. The application recorder can
 * also make one of its fallible duties fail, and the stop that must follow shows as a list that
 * ends early.
 */
#include "shell/core/window_duties.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

class RecordingWindow final : public WindowDuties {
 public:
  std::vector<std::string> done;

  void route_navigation() override { done.push_back("navigation"); }
  void route_page_messages() override { done.push_back("page messages"); }
  void route_permission_requests() override { done.push_back("permission requests"); }
  void route_notifications() override { done.push_back("notifications"); }
  void offer_page_comforts() override { done.push_back("comforts"); }
  void route_page_printing() override { done.push_back("printing"); }
  void route_keys() override { done.push_back("keys"); }
  void route_page_recovery() override { done.push_back("recovery"); }
  void route_closing() override { done.push_back("closing"); }
  void offer_menu_actions() override { done.push_back("menu"); }
};

class RecordingApplication final : public ApplicationDuties {
 public:
  std::vector<std::string> done;
  // Compared with the name passed to step(), so it takes effect for "folders" and "confined
  // engine"; the other duties return nothing and cannot fail. Left empty, it matches no duty and
  // the whole list runs.
  std::string failing;  // the duty that fails, if any

  Result<void> make_private_folders() override { return step("folders"); }
  Result<void> open_confined_web_engine() override { return step("confined engine"); }
  void serve_local_pages() override { done.push_back("local pages"); }
  void route_downloads() override { done.push_back("downloads"); }
  void offer_permission_prompts() override { done.push_back("permission prompts"); }
  void offer_notifications() override { done.push_back("notifications"); }
  void show_menu() override { done.push_back("menu"); }

 private:
  // Records the duty before deciding whether it fails, so the failing one is still the last entry:
  // with failing set to "folders", done ends as {"folders"} and the error reads "folders failed".
  Result<void> step(const std::string& name) {
    done.push_back(name);
    if (name == failing) return Error{name + " failed"};
    return success();
  }
};

TEST(ApplicationDuties, EachDutyOnceInOrderAndNoneAfterAFailure) {
  const std::vector<std::string> all{"folders",   "confined engine",    "local pages",
                                     "downloads", "permission prompts", "notifications",
                                     "menu"};
  struct Case {
    std::string failing;
    std::vector<std::string> done;
    std::string error;
  };
  const Case cases[] = {
      {"", all, ""},
      // No engine on folders other users could enter, no page without the sandbox.
      {"folders", {"folders"}, "folders failed"},
      {"confined engine", {"folders", "confined engine"}, "confined engine failed"},
  };
  for (const auto& c : cases) {
    RecordingApplication application;
    application.failing = c.failing;
    const Result<void> result = take_on_application_duties(application);
    EXPECT_EQ(application.done, c.done) << c.failing;
    // A success carries no error to read, so it is turned into the empty text that the first case
    // expects.
    EXPECT_EQ(result ? std::string() : result.error().message, c.error) << c.failing;
  }
}

TEST(WindowDuties, EachDutyOnceInItsPhaseAndOrder) {
  RecordingWindow window;
  take_on_duties_before_first_load(window);
  // What the first load needs in place: no request of the page may go undecided.
  EXPECT_EQ(window.done, (std::vector<std::string>{"navigation", "page messages",
                                                   "permission requests", "notifications"}));
  // Emptied between the phases so that the second list stands alone; a first-phase duty taken on
  // again would show up in it.
  window.done.clear();
  take_on_window_duties(window);
  // The comforts place the view in the window; the rest act on both.
  EXPECT_EQ(window.done, (std::vector<std::string>{"comforts", "printing", "keys", "recovery",
                                                   "closing", "menu"}));
}

}  // namespace
}  // namespace shell
