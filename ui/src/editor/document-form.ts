// A document's form on disk (encoding and line-ending style) as editor
// state, so that converting it is an edit like any other: it takes one undo
// step, and undo puts the previous form back.
import { invertedEffects } from '@codemirror/commands';
import { StateEffect, StateField, Transaction, type EditorState, type Extension } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { Encoding, Eol } from '../base/types';

export interface DocumentForm {
  encoding: Encoding;
  eol: Eol;
  /** The file's breaks were of more than one style; `eol` is what a save writes. */
  mixed: boolean;
}

const setForm = StateEffect.define<DocumentForm>();

const formField = StateField.define<DocumentForm | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(setForm)) value = effect.value;
    return value;
  },
});

// Undo of a form change sets the form it replaced.
const undoForm = invertedEffects.of((tr) => {
  const before = tr.startState.field(formField, false);
  if (!before || !tr.effects.some((e) => e.is(setForm))) return [];
  return [setForm.of(before)];
});

export function documentForm(initial: DocumentForm): Extension {
  return [formField.init(() => initial), undoForm];
}

export function formOf(state: EditorState): DocumentForm | null {
  return state.field(formField, false) ?? null;
}

export function sameForm(a: DocumentForm | null, b: DocumentForm | null): boolean {
  return a === b || (!!a && !!b && a.encoding === b.encoding && a.eol === b.eol && a.mixed === b.mixed);
}

/**
 * Converts the document to another form as one undoable step. Choosing a
 * line-ending style settles mixed breaks. Nothing happens when the form
 * stays the same.
 */
export function convertForm(view: EditorView, change: { encoding?: Encoding; eol?: Eol }): boolean {
  const before = formOf(view.state);
  if (!before) return false;
  const next: DocumentForm = {
    encoding: change.encoding ?? before.encoding,
    eol: change.eol ?? before.eol,
    mixed: change.eol ? false : before.mixed,
  };
  if (sameForm(before, next)) return false;
  // Its own user event, so that history never joins it with typing around it.
  view.dispatch({ effects: setForm.of(next), userEvent: 'convert' });
  return true;
}

/** Takes the form a save has written as it is, outside the undo history. */
export function settleForm(view: EditorView, form: DocumentForm): void {
  if (sameForm(formOf(view.state), form)) return;
  view.dispatch({ effects: setForm.of(form), annotations: Transaction.addToHistory.of(false) });
}
