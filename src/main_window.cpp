/*
 * Builds the main window's description and asks the app to create the window from it. The
 * navigation callback set here passes each request to allow_navigation, along with a launch bound
 * made once per description.
 */
#include "src/main_window.hpp"

#include <memory>
#include <string>

#include "shell/core/fatal.hpp"
#include "src/build_settings.hpp"
#include "src/hand_back_token.hpp"
#include "src/navigation_policy.hpp"

namespace brivane {

shell::WindowDescription main_window_description(shell::App& app) {
  auto start = url::parse(start_address());
  if (!start) {
    shell::fatal("the web application origin is not a valid URL: " + std::string(start_address()));
  }
  shell::WindowDescription window;
  window.label = kMainWindowLabel;
  window.title = app.context().product_name;
  window.inner_size = {1280, 820};
  window.min_inner_size = shell::Size{900, 600};
  window.resizable = true;
  window.centered = true;
  window.start = std::move(start);
  window.initialization_scripts = {kDesktopFlagScript};
  window.own_origin = std::string(web_origin());
  window.holds_secret = holds_token;
  // Shared ownership keeps the bound alive after this function returns, and copies of the callback
  // count against the same launches. `app` is captured by reference, so it must outlive the
  // callback.
  auto launches = std::make_shared<LaunchRateBound>();
  window.on_navigation = [&app, launches](const url::Url& target,
                                          const shell::NavigationAsker& asker) {
    return allow_navigation(app, *launches, target, asker);
  };
  return window;
}

shell::Result<shell::WindowHandle> create_main_window(shell::App& app) {
  return app.create_window(main_window_description(app));
}

}  // namespace brivane
