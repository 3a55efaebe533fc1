/*
 * Calls a backend's duties in a fixed order: the application's run hands back its first error,
 * while a window's come in two batches, neither of which reports one.
 */
#include "shell/core/window_duties.hpp"

namespace shell {

Result<void> take_on_application_duties(ApplicationDuties& application) {
  if (auto made = application.make_private_folders(); !made) return made;
  if (auto opened = application.open_confined_web_engine(); !opened) return opened;
  // The two steps above can refuse the start; from here on no duty returns a result, so the rest
  // all run.
  application.serve_local_pages();
  application.route_downloads();
  application.offer_permission_prompts();
  application.offer_notifications();
  application.show_menu();
  return success();
}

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
