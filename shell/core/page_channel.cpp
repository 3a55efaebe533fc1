/*
 * Builds the scripts that link a page to the native side, and the JSON that answers them. The page
 * script's invoke() sends a request as a document event; the shell script bounds it, posts it to
 * the native message handler and returns the outcome as a reply event matched by id.
 * delivery_script() goes straight to the page script's listeners, and reply_json() makes the
 * envelope the shell script unpacks. All of them meet only by name, so the scripts of one page
 * must be built from the same Names.
 */
#include "shell/core/page_channel.hpp"

#include <nlohmann/json.hpp>

#include "shell/core/request_bounds.hpp"

namespace shell::page_channel {
namespace {

// Replaces each $NAME in `source` by the channel name it stands for, written as a
// JavaScript string literal, and each request bound by its figure or error text.
std::string with_names(const Names& names, std::string_view source) {
  const std::pair<std::string_view, std::string_view> kNames[] = {
      {"$HANDLER", names.handler},
      {"$PAGE_GLOBAL", names.page_global},
      {"$SHELL_FUNCTION", names.shell_function},
      {"$INVOKE_EVENT", names.invoke_event},
      {"$REPLY_EVENT", names.reply_event},
      {"$DELIVERY_EVENT", names.delivery_event},
  };
  // Built once, as the bounds do not depend on the names. These values are finished JavaScript
  // already, bare numbers or quoted literals, and are inserted unchanged.
  static const std::pair<std::string_view, std::string> kBounds[] = {
      {"$MAX_BYTES", std::to_string(kRequestBounds.max_bytes)},
      {"$MAX_DEPTH", std::to_string(kRequestBounds.max_depth)},
      {"$TOO_LARGE", nlohmann::json(request_too_large_error()).dump()},
      {"$TOO_DEEP", nlohmann::json(request_too_deep_error()).dump()},
  };
  std::string out;
  out.reserve(source.size() + 128);
  size_t at = 0;
  // A single pass: inserted text goes to `out` and is not scanned again, so a "$" within a name or
  // an error text stays. A "$" that begins no placeholder is copied like other characters. No
  // placeholder is the beginning of another, so the order of the tables does not matter.
  while (at < source.size()) {
    bool replaced = false;
    if (source[at] == '$') {
      for (const auto& [placeholder, value] : kNames) {
        if (source.substr(at, placeholder.size()) == placeholder) {
          // dump() adds the quotes and escapes, so the scripts write a placeholder without quotes
          // around it.
          out += nlohmann::json(std::string(value)).dump();
          at += placeholder.size();
          replaced = true;
          break;
        }
      }
      for (const auto& [placeholder, literal] : kBounds) {
        // After a match `at` already stands behind the placeholder; without the first test a
        // second one following directly would be handled in the same round.
        if (!replaced && source.substr(at, placeholder.size()) == placeholder) {
          out += literal;
          at += placeholder.size();
          replaced = true;
        }
      }
    }
    if (!replaced) out += source[at++];
  }
  return out;
}

// Runs beside the page's script and holds the only access to the message handler. depthOf()
// ignores brackets inside quoted text: '[{"a":"]"}]' has depth 2. The arguments are such quoted
// text within a request, so the check on the whole request does not see their nesting, and send()
// measures them again once unpacked. bytesOf() may answer with the length in units for a long
// text, since that is over the bound already. Refusals go through answer() like results do, so a
// caller whose id can be read hears of them.
constexpr char kShellWorld[] = R"JS((() => {
  // Bounded before anything is read: a request's JSON text (command name included)
  // and its nesting. The native side bounds the same again.
  const maxBytes = $MAX_BYTES, maxDepth = $MAX_DEPTH;
  const tooLarge = $TOO_LARGE, tooDeep = $TOO_DEEP, malformed = 'malformed request';
  // UTF-8 takes at least one byte for each UTF-16 unit: only a text short enough
  // in units needs encoding to be measured.
  const bytesOf = (text) => text.length > maxBytes ? text.length : new TextEncoder().encode(text).length;
  const depthOf = (text, limit) => {
    let depth = 0, deepest = 0, quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (quoted) {
        if (c === 92) i++; else if (c === 34) quoted = false;
      } else if (c === 34) {
        quoted = true;
      } else if (c === 91 || c === 123) {
        if (++depth > deepest && (deepest = depth) > limit) return deepest;
      } else if ((c === 93 || c === 125) && depth > 0) {
        depth--;
      }
    }
    return deepest;
  };
  // The native side always answers {ok, value} or {ok: false, error}, so that an
  // error text reaches the page whole, whatever characters it holds. A request past
  // a bound goes as its command name alone with the bound it passed: the native side
  // decides on the command first, so a page hears the same refusal for a command it
  // may not make whatever it sends with it.
  const post = (message) =>
    window.webkit.messageHandlers[$HANDLER].postMessage(message).then((reply) => {
      if (reply && reply.ok === true) return reply.value;
      throw new Error(reply && typeof reply.error === 'string' ? reply.error : malformed);
    });
  const postOverBound = (cmd, bound) => {
    if (bytesOf(cmd) > maxBytes) return Promise.reject(new Error(tooLarge));
    return post({cmd, args: null, page: location.href, bound});
  };
  const send = (cmd, argsText) => {
    if (bytesOf(cmd) + bytesOf(argsText) > maxBytes) return postOverBound(cmd, 'large');
    if (depthOf(argsText, maxDepth) > maxDepth) return postOverBound(cmd, 'deep');
    return post({cmd, args: argsText, page: location.href});
  };
  const invokeFromShell = (cmd, args) => {
    let text;
    try { text = JSON.stringify(args ?? {}); } catch (error) { return Promise.reject(error); }
    return send(String(cmd), text);
  };
  Object.defineProperty(window, $SHELL_FUNCTION, {value: invokeFromShell});
  const answer = (reply) =>
    document.dispatchEvent(new CustomEvent($REPLY_EVENT, {detail: JSON.stringify(reply)}));
  const settle = (id, promise) => promise.then(
      (value) => answer({id, ok: true, value: value ?? null}),
      (error) => answer({id, ok: false, error: String((error && error.message) || error)}));
  // The page world's channel writes the id first; a refusal made before the request
  // is read still reaches its caller.
  const idOf = (detail) => {
    const found = /^\{"id":(\d{1,15}|"(?:[^"\\]|\\.){0,64}")[,}]/.exec(detail.slice(0, 200));
    return found ? JSON.parse(found[1]) : null;
  };
  // The command name of a request too large or too deep to read, when it comes
  // second, after the id, as the page world's channel writes it.
  const commandOf = (detail) => {
    const found = /^\{"id":(?:\d{1,15}|"(?:[^"\\]|\\.){0,64}"),"cmd":("(?:[^"\\]|\\.){0,512}")[,}]/
        .exec(detail.slice(0, 1200));
    return found ? JSON.parse(found[1]) : null;
  };
  document.addEventListener($INVOKE_EVENT, (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const id = idOf(detail);
    const refuse = (error) => answer({id, ok: false, error});
    // One level more for the request object around the arguments.
    const bound = bytesOf(detail) > maxBytes ? 'large'
        : depthOf(detail, maxDepth + 1) > maxDepth + 1 ? 'deep' : null;
    if (bound !== null) {
      const cmd = commandOf(detail);
      if (cmd === null) return refuse(bound === 'large' ? tooLarge : tooDeep);
      return settle(id, postOverBound(cmd, bound));
    }
    let request;
    try { request = JSON.parse(detail); } catch (_) { return refuse(malformed); }
    if (request === null || typeof request !== 'object' || typeof request.cmd !== 'string' ||
        (request.args !== undefined && typeof request.args !== 'string')) {
      return refuse(malformed);
    }
    settle(request.id, send(request.cmd, request.args ?? '{}'));
  });
})();)JS";

// The page's side of the channel; a second run in the same document finds the global and leaves it
// alone. The request's key order, id then cmd, must stay: the shell script reads both by pattern
// from the start of the text when it is too large or too deep to parse. The waiter is stored
// before the event is dispatched, because a refusal can come back during the dispatch and would
// find nobody waiting. A failed call rejects with the error text itself, not an Error object.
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
  // The arguments travel as JSON text, read only once the command is allowed.
  const invoke = (cmd, args = {}) => new Promise((resolve, reject) => {
    const detail = JSON.stringify({id: next, cmd: String(cmd), args: JSON.stringify(args ?? {})});
    const id = next++;
    pending.set(id, {resolve, reject});
    document.dispatchEvent(new CustomEvent($INVOKE_EVENT, {detail}));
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

Names names_for(std::string_view channel_name) {
  const std::string name(channel_name);
  std::string upper = name;
  // Plain ASCII arithmetic, independent of the locale; other characters stay as they are.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '-') c = '_';
  }
  // Filled by position, so the order must follow the declaration of Names. "my-app" gives
  // "my-app-shell", "my-app", "__MY_APP_IPC__", "__my-app_invoke", "my-app:invoke", "my-app:reply"
  // and "my-app:event".
  return Names{name + "-shell",   name,           "__" + upper + "_IPC__", "__" + name + "_invoke",
               name + ":invoke", name + ":reply", name + ":event"};
}

std::string shell_world_script(const Names& names) { return with_names(names, kShellWorld); }

std::string page_world_script(const Names& names) { return with_names(names, kPageWorld); }

// `detail_json` must be the text of an object with `event`, `id` and `payload`, as the page
// script's listener reads it; a text that does not parse, or an id without a listener, is ignored
// there.
std::string delivery_script(const Names& names, std::string_view detail_json) {
  // The detail travels as a JSON text inside a JavaScript string literal; a JSON
  // string is one.
  const std::string literal = nlohmann::json(std::string(detail_json)).dump();
  // The literal is joined on after the placeholders are filled in, so a payload that contains
  // "$HANDLER" arrives unchanged.
  return with_names(names, "document.dispatchEvent(new CustomEvent($DELIVERY_EVENT, {detail: ") +
         literal + "}));";
}

std::string reply_json(const Result<nlohmann::json>& result) {
  const nlohmann::json envelope =
      result ? nlohmann::json{{"ok", true}, {"value", result.value()}}
             : nlohmann::json{{"ok", false}, {"error", result.error().message}};
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw, and the request would get no envelope.
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace shell::page_channel
