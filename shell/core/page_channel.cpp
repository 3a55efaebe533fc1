#include "shell/core/page_channel.hpp"

#include <nlohmann/json.hpp>

namespace shell::page_channel {
namespace {

// Replaces each $NAME in `source` by the channel name it stands for, written as a
// JavaScript string literal.
std::string with_names(std::string_view source) {
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"$HANDLER", kHandler},           {"$PAGE_GLOBAL", kPageGlobal},
      {"$SHELL_FUNCTION", kShellFunction}, {"$INVOKE_EVENT", kInvokeEvent},
      {"$REPLY_EVENT", kReplyEvent},    {"$DELIVERY_EVENT", kDeliveryEvent},
  };
  std::string out;
  out.reserve(source.size() + 128);
  size_t at = 0;
  while (at < source.size()) {
    bool replaced = false;
    if (source[at] == '$') {
      for (const auto& [placeholder, value] : kNames) {
        if (source.substr(at, placeholder.size()) == placeholder) {
          out += nlohmann::json(std::string(value)).dump();
          at += placeholder.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += source[at++];
  }
  return out;
}

constexpr char kShellWorld[] = R"JS((() => {
  const post = (cmd, args) =>
    window.webkit.messageHandlers[$HANDLER].postMessage({cmd: String(cmd), args: args ?? {}, page: location.href});
  Object.defineProperty(window, $SHELL_FUNCTION, {value: post});
  const answer = (reply) =>
    document.dispatchEvent(new CustomEvent($REPLY_EVENT, {detail: JSON.stringify(reply)}));
  document.addEventListener($INVOKE_EVENT, (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (request === null || typeof request !== 'object') return;
    const id = request.id;
    post(request.cmd, request.args).then(
      (value) => answer({id, ok: true, value: value ?? null}),
      (error) => answer({id, ok: false, error: String((error && error.message) || error)}));
  });
})();)JS";

constexpr char kPageWorld[] = R"JS((() => {
  if (window[$PAGE_GLOBAL]) return;
  const pending = new Map();
  let next = 1;
  document.addEventListener($REPLY_EVENT, (event) => {
    let reply;
    try { reply = JSON.parse(event.detail); } catch (_) { return; }
    const waiter = reply && pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    if (reply.ok) waiter.resolve(reply.value); else waiter.reject(reply.error);
  });
  const invoke = (cmd, args = {}) => new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, {resolve, reject});
    document.dispatchEvent(new CustomEvent($INVOKE_EVENT,
                                           {detail: JSON.stringify({id, cmd, args})}));
  });
  // Events the native side delivers to this document's subscriptions.
  const listeners = new Map();
  document.addEventListener($DELIVERY_EVENT, (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch (_) { return; }
    const callback = message && listeners.get(message.id);
    if (callback) callback({event: message.event, id: message.id, payload: message.payload});
  });
  const listen = (name, callback) =>
    invoke('plugin:event|listen', {event: String(name)}).then((id) => {
      listeners.set(id, callback);
      return () => {
        listeners.delete(id);
        return invoke('plugin:event|unlisten', {event: String(name), id});
      };
    });
  const emit = (name, payload) => invoke('plugin:event|emit', {event: String(name), payload});
  Object.defineProperty(window, $PAGE_GLOBAL, {value: Object.freeze({invoke, listen, emit})});
})();)JS";

}  // namespace

std::string shell_world_script() { return with_names(kShellWorld); }

std::string page_world_script() { return with_names(kPageWorld); }

std::string delivery_script(std::string_view detail_json) {
  // The detail travels as a JSON text inside a JavaScript string literal; a JSON
  // string is one.
  const std::string literal = nlohmann::json(std::string(detail_json)).dump();
  return with_names("document.dispatchEvent(new CustomEvent($DELIVERY_EVENT, {detail: ") +
         literal + "}));";
}

}  // namespace shell::page_channel
