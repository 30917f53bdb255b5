// The page's view of the desktop host. Inside the host, `window.__TOLVANE__`
// exists from the first script on; in a plain browser it is absent.
//
// invoke(name, args) reaches one of the nine host commands or a facility
// operation (store.*, dialog.*, opener.*, window.*, fs.*, ...). Every one of
// them, with its arguments and their types, is a row of the host's table in
// host/src/bridge/operations.cpp; a name outside it is refused.
// A failure rejects with the host's text as a plain string.
//
// Host events arrive through listen(): ne:open-files, ne:menu, ne:close-tab,
// ne:menu-quit, ne:exit-requested, ne:resume, plus the window's close request
// "window:close-requested" (the host never closes the window by itself) and
// "window:drop" (payload: the dropped paths).

//
// fetchDocument(path, init) reaches the document channel (document-channel.ts);
// it is absent when the host could not open it.

import type { FetchDocument } from './document-channel';

export type Unlisten = () => void;

export interface HostBridge {
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  fetchDocument?: FetchDocument;
  /** Assistive technology read the desktop when the window opened. */
  assistive?: boolean;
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
async function askHost(bridge: HostBridge, box: AskBox): Promise<boolean> {
  return (await bridge.invoke<boolean>('dialog.ask', { ...box, kind: 'warning' })) === true;
}

/** The page's own question box, where there is no host to ask. */
export function windowConfirm(text: string): boolean {
  return window.confirm(text);
}

/** A question with two answers: the host's box, or in a plain browser the page's confirm box with the message alone. */
export async function askOrConfirm(
  bridge: HostBridge | null,
  box: AskBox,
  confirm: (text: string) => boolean = windowConfirm,
): Promise<boolean> {
  return bridge ? askHost(bridge, box) : confirm(box.message);
}
