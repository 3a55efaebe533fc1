// The link-click diversion script the opener adds to every page: certain clicks on
// links are taken from the web view and handed to the native side to open with the
// user's default application instead. It is a function of the name under which the
// shell's world offers its invoke function.
#pragma once

namespace shell::plugins {

inline constexpr char kLinkClickScript[] = R"JS((SHELL_FUNCTION) => {
  const divertable = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  // An SVG link reflects href and target as animated strings; the base value is the
  // attribute as written (its href may be relative, and may be an xlink:href).
  const text = (value) => {
    if (typeof value === 'string') return value;
    return value && typeof value.baseVal === 'string' ? value.baseVal : '';
  };
  const hasAddress = (link) => typeof link.hasAttribute === 'function' &&
      (link.hasAttribute('href') || link.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'));
  // Bubbling phase at the window: the page's own handlers have had their turn.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
        (node) => node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
    if (!link) return;
    const address = hasAddress(link) ? text(link.href) : '';
    if (!address) return;
    if (text(link.target) !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let target;
    try { target = new URL(address, document.baseURI); } catch (_) { return; }
    if (!divertable.has(target.protocol)) return;
    event.preventDefault();
    window[SHELL_FUNCTION]('plugin:opener|open_url', {url: target.href}).catch(() => {});
  });
})JS";

}  // namespace shell::plugins
