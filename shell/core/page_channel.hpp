// The page-to-native channel's names and the scripts built from them. Pages call
// the page global (__<NAME>_IPC__) in their own world; a relay in the shell's script
// world, which pages cannot reach, posts to the native message handler and hands back
// the answer. Every name is made from the application's channel name.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/core/result.hpp"

namespace shell::page_channel {

struct Names {
  // The script world of the shell's own page scripts: only scripts of this world
  // can post to the native handler.
  std::string script_world;  // "<name>-shell"
  // The native message handler (window.webkit.messageHandlers.<name>).
  std::string handler;  // "<name>"
  // What pages call: <page_global>.invoke(command, args) → Promise.
  std::string page_global;  // "__<NAME>_IPC__"
  // What the shell's other scripts call in their world: (command, args) → Promise.
  std::string shell_function;  // "__<name>_invoke"
  // DOM events between the two worlds, and from the native side to the page.
  std::string invoke_event;    // "<name>:invoke"
  std::string reply_event;     // "<name>:reply"
  std::string delivery_event;  // "<name>:event"
};

// The names made from `channel_name`, a lower-case word such as the product's name.
Names names_for(std::string_view channel_name);

// The relay, for the shell's world, top frame, document start.
std::string shell_world_script(const Names& names);

// The channel pages call, for the page's own world, top frame, document start.
std::string page_world_script(const Names& names);

// Hands an event detail (a JSON text) to the shown document's subscriptions.
std::string delivery_script(const Names& names, std::string_view detail_json);

// The answer the relay reads, as a JSON text: {"ok": true, "value": ...} or
// {"ok": false, "error": "..."}. Always a value: an error handed to WebKit as an
// error would go out as a C string, cut at a NUL the text may hold; JSON writes a NUL
// as an escape. Text that is not UTF-8 is written with replacement characters.
std::string reply_json(const Result<nlohmann::json>& result);

}  // namespace shell::page_channel
