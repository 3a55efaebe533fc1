// The page-to-native channel's names and the scripts built from them. Pages call
// __BRIVANE_IPC__ in their own world; a relay in the shell's script world, which
// pages cannot reach, posts to the native message handler and hands back the answer.
#pragma once

#include <string>
#include <string_view>

namespace shell::page_channel {

// The script world of the shell's own page scripts: only scripts of this world can
// post to the native handler.
inline constexpr char kScriptWorld[] = "brivane-shell";
// The native message handler (window.webkit.messageHandlers.<name>).
inline constexpr char kHandler[] = "brivane";
// What pages call: __BRIVANE_IPC__.invoke(command, args) → Promise.
inline constexpr char kPageGlobal[] = "__BRIVANE_IPC__";
// What the shell's other scripts call in their world: (command, args) → Promise.
inline constexpr char kShellFunction[] = "__brivane_invoke";
// DOM events between the two worlds, and from the native side to the page.
inline constexpr char kInvokeEvent[] = "brivane:invoke";
inline constexpr char kReplyEvent[] = "brivane:reply";
inline constexpr char kDeliveryEvent[] = "brivane:event";

// The relay, for the shell's world, top frame, document start.
std::string shell_world_script();

// The channel pages call, for the page's own world, top frame, document start.
std::string page_world_script();

// Hands an event detail (a JSON text) to the shown document's subscriptions.
std::string delivery_script(std::string_view detail_json);

}  // namespace shell::page_channel
