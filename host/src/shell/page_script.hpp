#pragma once
// The script injected at document start into the page's top frame: it
// defines window.__TOLVANE__ (invoke/listen) over WebKit's message handler,
// refuses window.close(), and hands qualifying link clicks to the system
// opener.
namespace tolvane::shell {

inline constexpr const char* kPageScript = R"JS(
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tolvane;
  if (!handler) return;
  const listeners = new Map();
  let nextListener = 1;
  const textOf = (e) => (e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e));
  const invoke = (name, args) =>
    handler.postMessage(JSON.stringify({ name: String(name), args: args === undefined ? null : args })).then(
      (r) => (r === undefined || r === null || r === '' ? null : JSON.parse(r)),
      (e) => { throw textOf(e); });
  const listen = (event, fn) => {
    const id = nextListener++;
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Map()));
    set.set(id, fn);
    return Promise.resolve(() => { set.delete(id); });
  };
  const emit = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const fn of [...set.values()]) {
      try { fn(payload); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };
  // Closing the window belongs to the quit hand-shake, which asks about
  // unsaved work first; a script's window.close() does nothing.
  Object.defineProperty(window, 'close', { value: function close() {}, enumerable: true, configurable: false, writable: false });
  Object.defineProperty(window, '__TOLVANE__', {
    value: Object.freeze({ invoke, listen, __emit: emit }),
    enumerable: false, configurable: false, writable: false,
  });
  // Links meant for another window go to the system's handler.
  window.addEventListener('click', (ev) => {
    if (ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.altKey) return;
    const a = ev.composedPath().find((n) => n instanceof HTMLAnchorElement && n.hasAttribute('href'));
    if (!a) return;
    if (a.target !== '_blank' && !ev.ctrlKey && !ev.shiftKey) return;
    let url;
    try { url = new URL(a.href, document.baseURI); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    ev.preventDefault();
    invoke('opener.openUrl', { url: url.href }).catch(() => {});
  });
})();
)JS";

}  // namespace tolvane::shell
