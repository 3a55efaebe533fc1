/*
 * Decides whether a navigation proceeds in the web view, is dropped, or is cancelled and handed to
 * the default browser. Marker, scheme and launch allowance are checked in that order, so an
 * unmarked URL proceeds whatever its scheme and uses up no launch.
 */
#include "src/navigation_policy.hpp"

#include <string>

#include "shell/core/translate.hpp"
#include "shell/plugins/opener/opener.hpp"

namespace brivane {

const std::string_view* diversion_marker(std::string_view url_text) {
  // A match anywhere counts: a URL with `/desktop-login` only in its query yields the fourth
  // marker.
  for (const auto& marker : kDiversionMarkers) {
    if (url_text.find(marker) != std::string_view::npos) return &marker;
  }
  return nullptr;
}

bool opens_in_browser(const url::Url& target) {
  return target.scheme() == "https" || target.scheme() == "http";
}

std::string no_browser_notice() {
  return shell::tr(
      "No web browser is set up to open sign-in pages. Choose a default web browser in "
      "your desktop's settings, then sign in again.");
}

bool allow_navigation(shell::App& app, LaunchRateBound& launches, const url::Url& target,
                      const shell::NavigationAsker& asker) {
  const std::string_view text = target.href();
  if (diversion_marker(text) == nullptr) return true;
  if (!opens_in_browser(target)) return false;
  // A gesture leaves `launches` untouched. Without one, `own_page` is tested first, so a page of
  // another origin can't use up what `admit` counts.
  if (asker.user_gesture ? !asker.take_user_launch(text)
                         : !asker.own_page || !launches.admit(text)) {
    return false;
  }
  if (auto* opener = app.plugin_as<shell::plugins::Opener>("opener")) {
    // The navigation stays cancelled either way; a launch that fails leaves the user
    // clicking a sign-in that does nothing, unless told why.
    opener->open_url(std::string(text), [&app](shell::Result<void> outcome) {
      if (!outcome) app.tell_user(no_browser_notice());
    });
  }
  return false;
}

}  // namespace brivane
