// Scripts the shell itself puts into pages.
#pragma once

namespace shell::gtk {

// The world in which the shell's own page scripts run: page scripts cannot reach
// its globals, and only scripts of this world can post to the native channel.
inline constexpr char kBridgeWorld[] = "brivane-shell";
inline constexpr char kBridgeHandler[] = "brivane";

// In the shell's world, top frame: the function its other scripts call, and the
// relay for requests coming from the page's own world as DOM events.
inline constexpr char kBridgeWorldScript[] = R"JS((() => {
  const post = (cmd, args) =>
    window.webkit.messageHandlers.brivane.postMessage({cmd: String(cmd), args: args ?? {}, page: location.href});
  Object.defineProperty(window, '__brivane_invoke', {value: post});
  const answer = (reply) =>
    document.dispatchEvent(new CustomEvent('brivane:reply', {detail: JSON.stringify(reply)}));
  document.addEventListener('brivane:invoke', (event) => {
    let request;
    try { request = JSON.parse(event.detail); } catch (_) { return; }
    if (request === null || typeof request !== 'object') return;
    const id = request.id;
    post(request.cmd, request.args).then(
      (value) => answer({id, ok: true, value: value ?? null}),
      (error) => answer({id, ok: false, error: String((error && error.message) || error)}));
  });
})();)JS";

// In the page's own world, top frame: the channel pages call,
// __BRIVANE_IPC__.invoke(command, args) → Promise.
inline constexpr char kPageChannelScript[] = R"JS((() => {
  if (window.__BRIVANE_IPC__) return;
  const pending = new Map();
  let next = 1;
  document.addEventListener('brivane:reply', (event) => {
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
    document.dispatchEvent(new CustomEvent('brivane:invoke',
                                           {detail: JSON.stringify({id, cmd, args})}));
  });
  // Events the native side delivers to this document's subscriptions.
  const listeners = new Map();
  document.addEventListener('brivane:event', (event) => {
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
  Object.defineProperty(window, '__BRIVANE_IPC__',
                        {value: Object.freeze({invoke, listen, emit})});
})();)JS";

}  // namespace shell::gtk
