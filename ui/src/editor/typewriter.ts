// Typewriter mode: the caret's line stays in the middle of the window while
// typing and moving with the keys, the last line too, for which the text
// gets room below it. A click leaves the text where it is, so a drag does
// not run away under the pointer.

import { EditorState, Transaction, type Extension } from '@codemirror/state';
import { EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** Typing and moving with the keys: not a click, not a change made by the program. */
function fromTheKeys(tr: Transaction): boolean {
  if (!tr.selection && !tr.docChanged) return false;
  const event = tr.annotation(Transaction.userEvent);
  return event !== undefined && !event.startsWith('select.pointer');
}

const centreCaret = EditorState.transactionExtender.of((tr) =>
  fromTheKeys(tr) ? { effects: EditorView.scrollIntoView(tr.newSelection.main.head, { y: 'center' }) } : null,
);

/**
 * The scroll asked for above is worked out before a new line at the end
 * has its place: once the editor has laid it out and scrolled (in the next
 * frame), what is left is made up.
 */
const settleCentre = ViewPlugin.fromClass(
  class {
    frame = 0;
    update(update: ViewUpdate) {
      if (!update.transactions.some(fromTheKeys)) return;
      cancelAnimationFrame(this.frame);
      this.frame = requestAnimationFrame(() => centreAfterLayout(update.view));
    }
    destroy() {
      cancelAnimationFrame(this.frame);
    }
  },
);

function centreAfterLayout(view: EditorView): void {
  view.requestMeasure({
    read(v) {
      const caret = v.coordsAtPos(v.state.selection.main.head);
      if (!caret) return 0;
      const box = v.scrollDOM.getBoundingClientRect();
      return (caret.top + caret.bottom) / 2 - (box.top + box.bottom) / 2;
    },
    write(off, v) {
      if (Math.abs(off) >= 1) v.scrollDOM.scrollTop += off;
    },
  });
}

export function typewriterMode(): Extension {
  return [
    centreCaret,
    settleCentre,
    // Room for the last line to come up to the middle.
    EditorView.contentAttributes.of({ style: 'padding-bottom: 50vh' }),
    EditorView.editorAttributes.of({ class: 'ne-typewriter' }),
  ];
}

/** Puts the caret's line in the middle now (when the mode is turned on). */
export function centreNow(view: EditorView): void {
  view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
  centreAfterLayout(view);
}
