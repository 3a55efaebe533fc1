// Turns links of the scheme "brivane" that carry a token into token hand-backs.
#pragma once

#include <string>
#include <string_view>

#include "shell/core/app.hpp"
#include "shell/core/window_handle.hpp"
#include "url/url.hpp"

namespace brivane {

inline constexpr char kLinkScheme[] = "brivane";

// Hands back the first "token" of the link's query, if the link is of our scheme.
void handle_link(const shell::WindowHandle& window, const url::Url& link);

// One delivery of the new-URL event: a JSON array of absolute URL texts, every one
// of them valid, or the whole delivery is ignored.
void handle_deep_link_payload(const shell::WindowHandle& window, std::string_view payload);

// Main thread, once, from the setup hook: the links that arrived before, then every
// later delivery.
void install_deep_link_intake(shell::App& app, const shell::WindowHandle& window);

}  // namespace brivane
