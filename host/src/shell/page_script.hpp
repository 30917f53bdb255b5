/*
 * Produces the JavaScript that runs ahead of the page's own scripts: a fixed template with three
 * marks, and a function that fills them in. The values become constants inside the script's
 * closure, so a changed key or language needs a newly built text. Inside the page, invoke carries
 * calls to the host and answers through a promise, while __emit carries events the other way to
 * whatever listen has registered. Without the tolvane message handler the script returns at once
 * and defines nothing.
 */
#pragma once
// The script injected at document start into the page's top frame: it
// defines window.__TOLVANE__ (invoke/listen) over WebKit's message handler
// and fetchDocument over the document channel, refuses window.close(), and
// hands qualifying link clicks to the system opener.
#include <string>
#include <string_view>

namespace tolvane::shell {

// invoke turns an empty, null or undefined answer into null, parses any other as JSON, and
// rethrows a rejection as plain text. emit loops over a copy of the listeners, so one that
// unregisters itself cannot disturb the loop, and throws a listener's exception again from a
// timeout so the rest still run. A plain click on an https link with no target is left alone,
// while the same link with Ctrl held goes to opener.openUrl.
inline constexpr std::string_view kPageScript = R"JS(
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tolvane;
  if (!handler) return;
  // The document channel (a document's text as plain bytes over the page's
  // own scheme) needs this run's key, which stays inside this closure: an
  // image or a link in a rendered document can name the route, never send
  // the key. fetch is taken now, before any other script could replace it.
  const channelKey = '@CHANNEL_KEY@';
  // The languages the user reads, as the desktop names them: the page shows
  // its strings in the first it has a translation for.
  const languages = Object.freeze(@LANGUAGES@);
  // Whether assistive technology read the desktop when the window opened.
  const assistive = @ASSISTIVE@;
  const pageFetch = window.fetch.bind(window);
  const PageHeaders = window.Headers;
  const fetchDocument = (path, init) => {
    const writes = !!init && init.method === 'POST';
    const headers = new PageHeaders(init && init.headers);
    headers.set('Tolvane-Key', channelKey);
    return pageFetch('tolvane://app/document?path=' + encodeURIComponent(String(path)), {
      method: writes ? 'POST' : 'GET',
      body: writes ? init.body : undefined,
      headers,
      cache: 'no-store',
      credentials: 'omit',
      redirect: 'error',
    });
  };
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
    value: Object.freeze(channelKey
      ? { invoke, listen, fetchDocument, languages, assistive, __emit: emit }
      : { invoke, listen, languages, assistive, __emit: emit }),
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

// The script with this run's channel key (empty: no channel), the user's
// languages, as a JSON array of strings, and whether assistive technology
// is reading the desktop.
inline std::string page_script(std::string_view channel_key, std::string_view languages_json = "[]",
                               bool assistive = false) {
  std::string script(kPageScript);
  constexpr std::string_view mark = "@CHANNEL_KEY@";
  // The key lands between single quotes without escaping, so it must hold no quote, backslash or
  // line break. The mark must stay in the template: for a missing one find gives npos, and replace
  // then throws std::out_of_range.
  script.replace(script.find(mark), mark.size(), channel_key);
  constexpr std::string_view languages = "@LANGUAGES@";
  // Inserted as a bare expression: the default gives Object.freeze([]). The search covers text
  // already filled in, so no value may contain a mark still to be replaced.
  script.replace(script.find(languages), languages.size(), languages_json);
  constexpr std::string_view flag = "@ASSISTIVE@";
  script.replace(script.find(flag), flag.size(), assistive ? "true" : "false");
  return script;
}

}  // namespace tolvane::shell
