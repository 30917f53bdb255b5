// The page's view of the desktop host. Inside the host, `window.__TOLVANE__`
// exists from the first script on; in a plain browser it is absent.
//
// invoke(name, args) reaches either one of the nine host commands
// (read_document, write_document, stat_document, picked_name,
// take_open_paths, show_main_window, quit_app, print_webview, export_pdf)
// or a facility operation checked against the page's permission set:
//   store.load {name}            store.get {key} -> value | null
//   store.set {key, value}       store.has/delete {key}
//   store.clear/reset/keys/values/entries/length/reload/save {}
//   dialog.message {title, message, kind?: 'info'|'warning'|'error', buttons?: string[]} -> index of the chosen button
//   dialog.ask {title, message, okLabel?, cancelLabel?} -> boolean
//   dialog.open {title?, filters?: [{name, extensions}], multiple?, directory?} -> string | string[] | null
//   dialog.save {title?, defaultPath?, filters?} -> string | null
//   opener.openUrl {url}         opener.revealItemInDir {path}
//   clipboard.writeText {text}
//   window.setBackgroundColor {color}   webview.setBackgroundColor {color}
//   window.toggleMaximize {}     window.innerSize {} -> {width, height}
//   app.getName {} / app.getVersion {} / app.getIdentifier {}
//   event.emit {event, payload}
//   app.setUnsavedWork {unsaved: boolean}   (while true the session may not end unasked)
// A failure rejects with the host's text as a plain string.
//
// Host events arrive through listen(): ne:open-files, ne:menu, ne:close-tab,
// ne:menu-quit, ne:exit-requested, ne:resume, plus the window's close request
// "window:close-requested" (the host never closes the window by itself) and
// "window:drop" (payload: the dropped paths).

export type Unlisten = () => void;

export interface HostBridge {
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TOLVANE__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | null {
  return typeof window !== 'undefined' && window.__TOLVANE__ ? window.__TOLVANE__ : null;
}

export interface AskBox {
  title: string;
  message: string;
  okLabel: string;
  cancelLabel: string;
}

/** A native warning box with two answers; true when the OK answer was chosen. */
export async function askHost(bridge: HostBridge, box: AskBox): Promise<boolean> {
  return (await bridge.invoke<boolean>('dialog.ask', { ...box, kind: 'warning' })) === true;
}
