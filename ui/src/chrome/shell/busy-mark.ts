// The busy mark: a spinner and a text in the top bar while a slow operation
// (an open, a save) is under way. It sits in the top bar rather than the
// status bar because the recents screen hides the latter, and a file opened
// from there must show its progress too.

import { announce } from '../announcer';
import { el } from './dom';

/** Ends a busy mark (again: nothing). */
export interface BusyMark {
  (): void;
  /**
   * Shows the mark now, without waiting for its delay, and resolves once a
   * frame has drawn it: work that is about to hold the page for long (laying
   * out a very large text) calls it first, or the mark would never be seen.
   */
  paint(): Promise<void>;
  /** Says something new about the same operation (how far it is). */
  say(text: string): void;
}

/** An operation shorter than this shows no progress, so fast ones do not flicker. */
export const BUSY_DELAY_MS = 300;
/** A page that draws no frames (hidden, minimised) is not waited for longer. */
const PAINT_WAIT_MS = 250;

/** Resolves once the next frame has been drawn, or after PAINT_WAIT_MS without frames. */
function nextFrameDrawn(view: Window | null): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, PAINT_WAIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    // The callback runs before the frame that shows the change; a task it
    // queues runs once that frame has been laid out and handed on to be drawn.
    if (view?.requestAnimationFrame) view.requestAnimationFrame(() => setTimeout(done, 0));
  });
}

export interface BusyIndicator {
  element: HTMLElement;
  /**
   * Marks a slow operation under way: `text` shows once it has lasted
   * `BUSY_DELAY_MS`. The returned function ends it.
   */
  track(text: string): BusyMark;
}

/** The indicator; `shell` carries `data-busy` while it shows. */
export function createBusyIndicator(doc: Document, shell: HTMLElement): BusyIndicator {
  const busy = el(doc, 'div', 'ne-busy', { role: 'status', 'aria-live': 'polite' });
  const busyText = el(doc, 'span', 'ne-busy-text');
  busy.append(el(doc, 'span', 'ne-busy-spinner', { 'aria-hidden': 'true' }), busyText);
  busy.hidden = true;

  // Operations past their delay, oldest first; the newest one is shown.
  const shownBusy: { text: string }[] = [];

  function renderBusy(): void {
    const last = shownBusy[shownBusy.length - 1];
    busy.hidden = !last;
    busyText.textContent = last ? last.text : '';
    if (last) shell.dataset.busy = 'true';
    else delete shell.dataset.busy;
  }

  function track(text: string): BusyMark {
    const entry = { text };
    let ended = false;
    const show = () => {
      if (ended || shownBusy.includes(entry)) return;
      shownBusy.push(entry);
      renderBusy();
      announce(entry.text);
    };
    const timer = setTimeout(show, BUSY_DELAY_MS);
    const end = () => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      const index = shownBusy.indexOf(entry);
      if (index < 0) return;
      shownBusy.splice(index, 1);
      renderBusy();
    };
    return Object.assign(end, {
      paint: async () => {
        if (ended) return;
        clearTimeout(timer);
        show();
        await nextFrameDrawn(doc.defaultView);
      },
      say: (text: string) => {
        entry.text = text;
        if (shownBusy.includes(entry)) renderBusy();
      },
    });
  }

  return { element: busy, track };
}
