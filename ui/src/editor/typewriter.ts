// Typewriter mode: the caret's line stays in the middle of the window while
// typing and moving with the keys, the last line too, for which the text
// gets room below it. A click leaves the text where it is, so a drag does
// not run away under the pointer.

import { EditorState, Transaction, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

const centreCaret = EditorState.transactionExtender.of((tr) => {
  if (!tr.selection && !tr.docChanged) return null;
  const event = tr.annotation(Transaction.userEvent);
  if (event === undefined || event.startsWith('select.pointer')) return null;
  return { effects: EditorView.scrollIntoView(tr.newSelection.main.head, { y: 'center' }) };
});

export function typewriterMode(): Extension {
  return [
    centreCaret,
    // Room for the last line to come up to the middle.
    EditorView.contentAttributes.of({ style: 'padding-bottom: 50vh' }),
    EditorView.editorAttributes.of({ class: 'ne-typewriter' }),
  ];
}

/** Puts the caret's line in the middle now (when the mode is turned on). */
export function centreNow(view: EditorView): void {
  view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'center' }) });
}
