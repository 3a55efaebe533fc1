// Giving a sign-in token to the web application: the main window loads the origin
// with the token in the `desktopToken` query parameter, as a hand-back load (kept
// out of every store on disk), then takes focus.
#pragma once

#include <string_view>

#include "shell/core/window_handle.hpp"

namespace brivane {

// Any thread, any number of times. Off the main thread both requests are queued,
// navigation first, and the call returns at once. Nothing is logged or reported.
void hand_back_token(const shell::WindowHandle& window, std::string_view token);

// Whether `address` holds a token as the hand-back gives it: a `desktopToken` pair
// in its query. The main window loads such an address again (a reload, a step back
// to it) as unkept as the hand-back itself.
bool holds_token(std::string_view address);

}  // namespace brivane
