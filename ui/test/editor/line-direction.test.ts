import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import '../support/jsdom-layout';
import { lineDirection } from '../../src/editor/line-direction';

const settle = () => new Promise<void>((resolve) => queueMicrotask(resolve));

function editor(doc: string): EditorView {
  return new EditorView({ state: EditorState.create({ doc, extensions: lineDirection }), parent: document.body });
}

const autoLines = (view: EditorView) =>
  [...view.contentDOM.querySelectorAll('.cm-line')].map((line) => line.getAttribute('dir'));

describe('line direction', () => {
  it('reads no line direction back while the document has no right-to-left letter', async () => {
    const view = editor('def f(x):\n    return x\n');
    await settle();
    expect(view.state.facet(EditorView.perLineTextDirection)).toBe(false);
    expect(autoLines(view)).toEqual([null, null, null]);
    expect(view.contentDOM.getAttribute('dir')).toBe('ltr');
  });

  it('gives lines with right-to-left letters their own direction, also once one is typed', async () => {
    const view = editor('hello\nمرحبا\n');
    await settle();
    expect(view.state.facet(EditorView.perLineTextDirection)).toBe(true);
    expect(autoLines(view)).toEqual([null, 'auto', null]);

    const later = editor('hello\n\n');
    await settle();
    later.dispatch({ changes: { from: 6, insert: 'שלום' } });
    await settle();
    expect(later.state.facet(EditorView.perLineTextDirection)).toBe(true);
    expect(autoLines(later)).toEqual([null, 'auto', null]);
  });
});
