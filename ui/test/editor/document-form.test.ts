// The form (encoding, line endings) as editor state: a conversion is one
// undo step, undo and redo move between the forms, and typing next to a
// conversion stays a step of its own.
import { history, redo, undo } from '@codemirror/commands';
import { EditorView } from '@codemirror/view';
import { EditorState } from '@codemirror/state';
import { afterEach, describe, expect, it } from 'vitest';
import { convertForm, documentForm, formOf, settleForm, type DocumentForm } from '../../src/editor/document-form';

const latin1: DocumentForm = { encoding: 'iso-8859-1', eol: 'crlf', mixed: true };
let view: EditorView | null = null;

function editor(form: DocumentForm, text = 'caf\u00e9\n'): EditorView {
  view = new EditorView({ state: EditorState.create({ doc: text, extensions: [history(), documentForm(form)] }) });
  return view;
}

afterEach(() => {
  view?.destroy();
  view = null;
});

describe('document form', () => {
  it.each([
    ['an encoding', { encoding: 'utf-8' as const }, { encoding: 'utf-8', eol: 'crlf', mixed: true }],
    [
      'a line-ending style, which settles mixed breaks',
      { eol: 'lf' as const },
      { encoding: 'iso-8859-1', eol: 'lf', mixed: false },
    ],
    [
      'the same style again, which still settles them',
      { eol: 'crlf' as const },
      { encoding: 'iso-8859-1', eol: 'crlf', mixed: false },
    ],
  ])('converting %s is one undo step, and redo does it again', (_label, change, after) => {
    const v = editor(latin1);
    expect(convertForm(v, change)).toBe(true);
    expect(formOf(v.state)).toEqual(after);
    expect(undo(v)).toBe(true);
    expect(formOf(v.state)).toEqual(latin1);
    expect(v.state.doc.toString()).toBe('caf\u00e9\n');
    expect(redo(v)).toBe(true);
    expect(formOf(v.state)).toEqual(after);
  });

  it('does nothing for the form it already has', () => {
    const v = editor({ encoding: 'utf-8', eol: 'lf', mixed: false });
    expect(convertForm(v, { encoding: 'utf-8' })).toBe(false);
    expect(undo(v)).toBe(false);
  });

  it('keeps typing right before a conversion in a step of its own', () => {
    const v = editor(latin1);
    v.dispatch({ changes: { from: 0, insert: 'x' }, userEvent: 'input.type' });
    convertForm(v, { encoding: 'koi8-r' });
    undo(v);
    expect(formOf(v.state)?.encoding).toBe('iso-8859-1');
    expect(v.state.doc.toString()).toBe('xcaf\u00e9\n');
    undo(v);
    expect(v.state.doc.toString()).toBe('caf\u00e9\n');
  });

  it('takes a saved form without an undo step', () => {
    const v = editor(latin1);
    settleForm(v, { ...latin1, mixed: false });
    expect(formOf(v.state)?.mixed).toBe(false);
    expect(undo(v)).toBe(false);
  });
});
