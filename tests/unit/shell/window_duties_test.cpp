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

TEST(WindowDuties, EachDutyOnceInItsPhaseAndOrder) {
  RecordingWindow window;
  take_on_duties_before_first_load(window);
  // What the first load needs in place: no request of the page may go undecided.
  EXPECT_EQ(window.done, (std::vector<std::string>{"navigation", "page messages",
                                                   "permission requests", "notifications"}));
  window.done.clear();
  take_on_window_duties(window);
  // The comforts place the view in the window; the rest act on both.
  EXPECT_EQ(window.done, (std::vector<std::string>{"comforts", "printing", "keys", "recovery",
                                                   "closing", "menu"}));
}

}  // namespace
}  // namespace shell
