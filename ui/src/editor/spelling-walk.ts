// The web view's spell checker looks at a word when the caret leaves it and
// at what is typed, never at text that was already there when the editor
// drew it: a file opened with misspellings would show no marks until each
// line was edited. So the words of the lines in view are visited once each
// by a caret nobody sees: the page's selection steps from word to word, one
// step per turn of the event loop, with the editor deaf to those selection
// changes, and is put back as it was. A key, a press or an input stops the
// walk at once, the selection restored first.

import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';

/** Quiet time after a change of what is in view before the walk starts. */
const SETTLE_MS = 250;
/** At most this many words per walk (a wrapped line of megabytes is not walked whole). */
const MAX_STEPS = 3000;
const STOPPERS = ['keydown', 'mousedown', 'pointerdown', 'beforeinput', 'compositionstart', 'wheel'] as const;

type Spot = [Text, number];

function wordSpots(content: HTMLElement, seen: WeakSet<Text>): Spot[] {
  const spots: Spot[] = [];
  const walker = content.ownerDocument.createTreeWalker(content, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode() as Text | null; node; node = walker.nextNode() as Text | null) {
    if (seen.has(node)) continue;
    seen.add(node);
    if (node.parentElement?.closest('[spellcheck="false"]')) continue;
    for (const m of node.data.matchAll(/\p{L}[\p{L}\p{M}'’]*/gu)) {
      spots.push([node, m.index ?? 0]);
      if (spots.length >= MAX_STEPS) return spots;
    }
  }
  return spots;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

class ExistingWords {
  private readonly seen = new WeakSet<Text>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private walking = false;

  constructor(private readonly view: EditorView) {
    this.schedule();
  }

  update(update: ViewUpdate): void {
    if (update.viewportChanged || update.docChanged || update.focusChanged) this.schedule();
  }

  destroy(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.walk();
    }, SETTLE_MS);
  }

  private async walk(): Promise<void> {
    const { view } = this;
    // Only in the editor that has the keyboard: a selection put into the
    // content takes the focus with it.
    if (this.walking || !view.hasFocus) return;
    const doc = view.contentDOM.ownerDocument;
    const win = doc.defaultView;
    const selection = doc.getSelection();
    if (!win || !selection) return;
    const spots = wordSpots(view.contentDOM, this.seen);
    if (spots.length === 0) return;
    this.walking = true;
    const saved = [selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset] as const;
    let done = false;
    const deaf = (event: Event) => event.stopImmediatePropagation();
    const finish = () => {
      if (done) return;
      done = true;
      const [anchor, anchorOffset, focus, focusOffset] = saved;
      if (anchor?.isConnected && focus?.isConnected)
        selection.setBaseAndExtent(anchor, anchorOffset, focus, focusOffset);
      else selection.removeAllRanges();
      win.removeEventListener('selectionchange', deaf, true);
      for (const type of STOPPERS) win.removeEventListener(type, finish, true);
    };
    win.addEventListener('selectionchange', deaf, true);
    for (const type of STOPPERS) win.addEventListener(type, finish, true);
    let step = 0;
    try {
      for (; step < spots.length; step += 1) {
        if (done || !view.hasFocus) break;
        const [node, at] = spots[step];
        if (!node.isConnected) continue;
        selection.collapse(node, at);
        await nextTurn();
      }
    } finally {
      finish();
      this.walking = false;
    }
    // Stopped early: what is left is walked once the user pauses again.
    if (step < spots.length) {
      for (const [node] of spots.slice(Math.max(step - 1, 0))) this.seen.delete(node);
      this.schedule();
    }
  }
}

/** Marks the misspellings of text already there when it comes into view. */
export const existingWordsChecked = ViewPlugin.fromClass(ExistingWords);
