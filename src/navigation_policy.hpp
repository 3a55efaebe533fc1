// Keeps sign-in pages out of the web view: they open in the default browser.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shell/core/app.hpp"
#include "src/launch_rate_bound.hpp"
#include "url/url.hpp"

namespace brivane {

// Tested in order against the whole serialized URL, as plain case-sensitive
// substrings. The first three are the sign-in hosts of Google, Apple ID and
// YouTube; the last is the web application's desktop sign-in path.
inline constexpr std::array<std::string_view, 4> kDiversionMarkers = {
    "accounts.google.com",
    "appleid.apple.com",
    "accounts.youtube.com",
    "/desktop-login",
};

// The first marker the URL text contains, or nullptr.
const std::string_view* diversion_marker(std::string_view url_text);

// Whether a diverted URL may be handed to the desktop at all: only web links. Any
// other scheme would start whatever handler the desktop has for it.
bool opens_in_browser(const url::Url& target);

// What the window says when the browser could not be started for a sign-in page.
std::string no_browser_notice();

// The main window's navigation callback: true lets the navigation proceed; false
// cancels it. A cancelled web link goes to the default browser: when the user asked
// for it (a click or a key), if that gesture has launched nothing yet (the window's
// one launch per gesture, shared with mail and phone links); as often as `launches`
// admits when the window's own pages asked without the user; never when a page of
// another origin (a frame, most often) did.
bool allow_navigation(shell::App& app, LaunchRateBound& launches, const url::Url& target,
                      const shell::NavigationAsker& asker);

}  // namespace brivane
