// The link-click diversion script the opener adds to every page: certain clicks on
// links are taken from the web view and handed to the native side to open with the
// user's default application instead.
#pragma once

namespace shell::plugins {

inline constexpr char kLinkClickScript[] = R"JS((() => {
  const divertable = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  const addressOf = (link) => {
    const href = link.href;
    if (typeof href === 'string') return href;
    return href && typeof href.animVal === 'string' ? href.animVal : '';
  };
  // Bubbling phase at the window: the page's own handlers have had their turn.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
        (node) => node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!link) return;
    const address = link.hasAttribute && link.hasAttribute('href') ? addressOf(link) : '';
    if (!address) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let target;
    try { target = new URL(address); } catch (_) { return; }
    if (!divertable.has(target.protocol)) return;
    event.preventDefault();
    window.__brivane_invoke('plugin:opener|open_url', {url: target.href}).catch(() => {});
  });
})();)JS";

}  // namespace shell::plugins
