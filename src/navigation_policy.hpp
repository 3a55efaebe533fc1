// Keeps sign-in pages out of the web view: they open in the default browser.
#pragma once

#include <array>
#include <string_view>

#include "shell/core/app.hpp"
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

// The main window's navigation callback: true lets the navigation proceed; false
// cancels it after handing the URL to the default browser.
bool allow_navigation(shell::App& app, const url::Url& target);

}  // namespace brivane
