import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import '../support/jsdom-layout';
import { history, undo } from '@codemirror/commands';
import { applyTransform, format, formatTransforms, lineRangeOf, type FormatMode } from '../../src/editor/formatting';

// Cases are written with "|" for a cursor and "«" "»" around a selection.
function parse(marked: string): { text: string; from: number; to: number } {
  const cursor = marked.indexOf('|');
  if (cursor >= 0) return { text: marked.replace('|', ''), from: cursor, to: cursor };
  const from = marked.indexOf('«');
  const to = marked.indexOf('»') - 1;
  return { text: marked.replace('«', '').replace('»', ''), from, to };
}

const byId = (id: string) => formatTransforms.find((t) => t.id === id)!;

function run(id: string, marked: string): string {
  const { text, from, to } = parse(marked);
  const edit = byId(id).apply(text, { from, to });
  const out = text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
  const cursor = edit.from + edit.cursorOffset;
  return out.slice(0, cursor) + '|' + out.slice(cursor);
}

describe('formatting transforms', () => {
  it('come in the bar order with their glyphs and labels', () => {
    expect(formatTransforms.map((t) => [t.id, t.glyph, t.label])).toEqual([
      ['bold', 'B', 'Bold'],
      ['italic', 'I', 'Italic'],
      ['strike', 'S', 'Strikethrough'],
      ['code', '<>', 'Inline code'],
      ['link', 'link', 'Link'],
      ['image', 'image', 'Image'],
      ['list', 'list', 'Bulleted list'],
      ['task', 'task', 'Task'],
    ]);
  });

  it.each([
    ['bold', '|', '**|**'],
    ['bold', '**|**', '|'],
    ['bold', 'a «word» b', 'a **word|** b'],
    ['bold', '**«word»**', 'word|'],
    ['bold', '«**word**»', 'word|'],
    ['italic', '**«word»**', '*word|*'],
    ['strike', 'x «y» z', 'x ~~y|~~ z'],
    ['code', '«f()»', '`f()|`'],
    ['code', '`«x»`', 'x|'],
    // A lone marker is not "both ends": wrapped.
    ['bold', '«**»', '****|**'],
    ['link', '«a»', '[a](|)'],
    ['link', 'x|', 'x[](|)'],
    ['image', '«a»', '![a](|)'],
    ['list', '|\nsecond', '- |\nsecond'],
    ['list', 'a\n«- b»', 'a\nb|'],
    ['list', '«a\n- b»', '- |a\n- b'],
    // Removing moves the cursor by the prefix's length too, within the text.
    ['list', '«- a\n- b»', 'a\n|b'],
    ['list', '- a|b', 'ab|'],
    ['task', '«- item»', '- [ ] |- item'],
    ['task', '«- [ ] done»', 'done|'],
  ])('%s on %j gives %j', (id, before, after) => {
    expect(run(id, before)).toBe(after);
  });

  it('a selection from line 2 to the start of line 4 prefixes lines 2, 3 and 4', () => {
    const text = 'one\ntwo\nthree\nfour\nfive';
    const from = text.indexOf('two');
    const to = text.indexOf('four');
    expect(lineRangeOf(text, { from, to })).toEqual({ from, to: text.indexOf('\nfive') });
    const edit = byId('list').apply(text, { from, to });
    expect(text.slice(0, edit.from) + edit.insert + text.slice(edit.to)).toBe('one\n- two\n- three\n- four\nfive');
  });
});

function editor(doc: string, ranges: [number, number][], readOnly = false): EditorView {
  return new EditorView({
    state: EditorState.create({
      doc,
      selection: EditorSelection.create(
        ranges.map(([a, b]) => EditorSelection.range(a, b)),
        ranges.length - 1,
      ),
      extensions: [history(), EditorState.allowMultipleSelections.of(true), EditorState.readOnly.of(readOnly)],
    }),
  });
}

describe('applying a transform to an editor', () => {
  it('formats only the main range, leaves one cursor, and is undone in one step', () => {
    const view = editor('one two three', [
      [0, 3],
      [4, 7],
    ]);
    applyTransform(view, byId('bold'));
    expect(view.state.doc.toString()).toBe('one **two** three');
    expect(view.state.selection.ranges.map((r) => [r.from, r.to])).toEqual([[9, 9]]);
    undo(view);
    expect(view.state.doc.toString()).toBe('one two three');
  });

  it('leaves a read-only editor as it is', () => {
    const view = editor('word', [[0, 4]], true);
    applyTransform(view, byId('bold'));
    expect(view.state.doc.toString()).toBe('word');
  });

  it('from Read, switches to Live first; when Live is refused, does nothing', () => {
    const view = editor('word', [[0, 4]]);
    let mode: FormatMode = 'read';
    const calls: string[] = [];
    const runner = {
      effectiveMode: () => mode,
      setMode: (m: FormatMode) => {
        calls.push(m);
        if (refuse) return;
        mode = m;
      },
      activeView: () => view,
    };
    let refuse = true;
    format(runner, 'bold');
    expect([calls, mode, view.state.doc.toString()]).toEqual([['live'], 'read', 'word']);
    refuse = false;
    format(runner, 'bold');
    expect([mode, view.state.doc.toString()]).toEqual(['live', '**word**']);
    format(runner, 'no-such-transform');
    expect(view.state.doc.toString()).toBe('**word**');
  });

  it('runs a table command on the table around the caret, and says so outside one', () => {
    const view = editor('| a | b |\n|---|---|\n| c | d |\n\nafter', [[2, 2]]);
    const toasts: string[] = [];
    const runner = {
      effectiveMode: () => 'source' as const,
      setMode() {},
      activeView: () => view,
      toast: (t: string) => toasts.push(t),
    };
    format(runner, 'table.rowBelow');
    expect(view.state.doc.toString()).toBe('| a   | b   |\n| --- | --- |\n|     |     |\n| c   | d   |\n\nafter');
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    format(runner, 'table.rowBelow');
    expect(toasts).toEqual(['Put the cursor in a table first']);
  });
});
