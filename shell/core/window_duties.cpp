#include "shell/core/window_duties.hpp"

namespace shell {

void take_on_duties_before_first_load(WindowDuties& window) {
  window.route_navigation();
  window.route_page_messages();
  window.route_permission_requests();
  window.route_notifications();
}

void take_on_window_duties(WindowDuties& window) {
  window.offer_page_comforts();
  window.route_page_printing();
  window.route_keys();
  window.route_page_recovery();
  window.route_closing();
  window.offer_menu_actions();
}

}  // namespace shell
