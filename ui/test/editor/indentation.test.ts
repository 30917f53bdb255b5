// Indentation read from a file's lines, the language habits of empty files,
// `.editorconfig` sections laid over them, and what Tab and Enter insert in
// a real editor state configured with the result.

import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState, type Transaction } from '@codemirror/state';
import { insertNewlineAndIndent } from '@codemirror/commands';
import { python } from '@codemirror/lang-python';
import { cpp } from '@codemirror/lang-cpp';
import { ensureSyntaxTree } from '@codemirror/language';
import {
  detectIndentation,
  indentationExtension,
  indentationFor,
  indentOrInsert,
  type Indentation,
} from '../../src/editor/indentation';
import { applySettings, globMatches, settingsFor } from '../../src/editor/editorconfig';

describe('detectIndentation', () => {
  it.each<[string, string, ReturnType<typeof detectIndentation>]>([
    ['tab-indented C', 'int f(void) {\n\tif (x) {\n\t\treturn 1;\n\t}\n}\n', { style: 'tab', size: 4 }],
    ['four-space Python', 'class A:\n    def f(self):\n        return 1\n', { style: 'space', size: 4 }],
    ['two-space YAML', 'a:\n  b:\n    c: 1\n  d: 2\n', { style: 'space', size: 2 }],
    // The body starts deep: the indents are 8 and 12, the steps 4.
    [
      'deep start, four-space steps',
      'x\n        a\n            b\n        c\n            d\n',
      { style: 'space', size: 4 },
    ],
    ['block comment stars are not a unit', '/**\n * one\n * two\n */\nf() {\n  x;\n}\n', { style: 'space', size: 2 }],
    ['mostly tabs with a stray space line', 'a\n\tb\n\tc\n  d\n\te\n', { style: 'tab', size: 4 }],
    ['no indented line', 'one\ntwo\n\nthree\n', null],
    ['empty', '', null],
  ])('%s', (_name, text, expected) => {
    expect(detectIndentation(text)).toEqual(expected);
  });

  it('gives an empty file its language habit, four spaces otherwise', () => {
    expect(indentationFor('', 'yaml')).toMatchObject({ style: 'space', size: 2 });
    expect(indentationFor('', 'go')).toMatchObject({ style: 'tab' });
    expect(indentationFor('', 'python')).toMatchObject({ style: 'space', size: 4 });
    expect(indentationFor('', 'plaintext')).toMatchObject({ style: 'space', size: 4 });
    // The text wins over the habit.
    expect(indentationFor('a:\n    b: 1\n', 'yaml')).toMatchObject({ style: 'space', size: 4 });
  });

  it("puts the user's default in place of four spaces, never over a habit or the text", () => {
    const tabs: Indentation = { style: 'tab', size: 8, tabWidth: 8 };
    expect(indentationFor('', 'plaintext', tabs)).toEqual(tabs);
    expect(indentationFor('', 'yaml', tabs)).toMatchObject({ style: 'space', size: 2 });
    expect(indentationFor('', 'go', tabs)).toEqual(tabs);
    expect(indentationFor('x\n  y\n', 'plaintext', tabs)).toEqual({ style: 'space', size: 2, tabWidth: 8 });
  });
});

describe('editorconfig', () => {
  it.each<[string, string, boolean]>([
    ['*', 'a.py', true],
    ['*', 'sub/a.py', true],
    ['*.py', 'sub/deep/a.py', true],
    ['*.py', 'a.pyc', false],
    ['*.{js,ts}', 'x/a.ts', true],
    ['*.{js,ts}', 'a.rs', false],
    ['{a,b{c,d}}.txt', 'bd.txt', true],
    ['lib/*.c', 'lib/a.c', true],
    ['lib/*.c', 'src/lib/a.c', false],
    ['/lib/*.c', 'lib/a.c', true],
    ['lib/**.c', 'lib/x/y/a.c', true],
    ['**/test/*.c', 'test/a.c', true],
    ['[Mm]akefile', 'Makefile', true],
    ['[!M]akefile', 'Makefile', false],
    ['file{1..12}.txt', 'file10.txt', true],
    ['file{1..12}.txt', 'file13.txt', false],
    ['a?c', 'abc', true],
    ['a?c', 'a/c', false],
    ['a.c', 'abc', false],
  ])('[%s] covers %s: %s', (glob, relative, expected) => {
    expect(globMatches(glob, relative)).toBe(expected);
  });

  it('takes nearer files and later sections first, stops at root, and drops unset', () => {
    const files = [
      { dir: '/p/sub', text: '[*.py]\nindent_size = 2\n[a.py]\ntab_width = unset\n' },
      { dir: '/p', text: 'root = true\n[*]\nindent_style = space\nindent_size = 4\ntab_width = 8\n' },
      { dir: '/', text: '[*]\nindent_style = tab\nend_of_line = crlf\n' },
    ];
    expect(settingsFor('/p/sub/a.py', files)).toEqual({ indent_style: 'space', indent_size: '2' });
    expect(settingsFor('/p/sub/b.py', files)).toEqual({ indent_style: 'space', indent_size: '2', tab_width: '8' });
    expect(settingsFor('/p/other.c', files)).toEqual({ indent_style: 'space', indent_size: '4', tab_width: '8' });
    // Keys and values in any case, comments, a section of another file.
    expect(settingsFor('/q/a.md', [{ dir: '/q', text: '# c\n; c\n[*.MD]\n[*.md]\nIndent_Style = Tab\n' }])).toEqual({
      indent_style: 'tab',
    });
  });

  const base: Indentation = { style: 'space', size: 4, tabWidth: 4 };
  it.each<[string, Record<string, string>, Indentation | null]>([
    ['nothing about indentation', { end_of_line: 'lf' }, null],
    ['two spaces', { indent_style: 'space', indent_size: '2' }, { style: 'space', size: 2, tabWidth: 2 }],
    ['tabs of eight', { indent_style: 'tab', tab_width: '8' }, { style: 'tab', size: 8, tabWidth: 8 }],
    [
      'tabs as wide as the indent size',
      { indent_style: 'tab', indent_size: '3' },
      { style: 'tab', size: 3, tabWidth: 3 },
    ],
    [
      'indent size "tab"',
      { indent_style: 'tab', indent_size: 'tab', tab_width: '6' },
      { style: 'tab', size: 6, tabWidth: 6 },
    ],
    ['a size alone keeps the style', { indent_size: '8' }, { style: 'space', size: 8, tabWidth: 8 }],
    ['nonsense is ignored', { indent_style: 'wide', indent_size: 'x' }, null],
  ])('%s', (_name, settings, expected) => {
    expect(applySettings(base, settings)).toEqual(expected);
  });
});

describe('Tab and Enter in an editor configured by the indentation', () => {
  function editor(doc: string, ind: Indentation, language: 'python' | 'cpp', cursor: number | [number, number]) {
    const selection =
      typeof cursor === 'number' ? EditorSelection.cursor(cursor) : EditorSelection.range(cursor[0], cursor[1]);
    const state = EditorState.create({
      doc,
      selection,
      extensions: [indentationExtension(ind), language === 'python' ? python() : cpp()],
    });
    // Parsed to the end however busy the machine: the state's own first
    // parse stops after a few milliseconds.
    ensureSyntaxTree(state, state.doc.length, 10000);
    // What the commands act on: the state, and where its transactions go.
    const target = {
      state,
      dispatch(tr: Transaction) {
        target.state = tr.state;
      },
    };
    return target;
  }
  const spaces4: Indentation = { style: 'space', size: 4, tabWidth: 4 };
  const tabs: Indentation = { style: 'tab', size: 8, tabWidth: 8 };

  it('Enter after "if x:" in four-space Python indents one level of four', () => {
    const doc = 'def f():\n    if x:\n    y = 1\n';
    const view = editor(doc, spaces4, 'python', doc.indexOf('\n    y'));
    insertNewlineAndIndent(view);
    expect(view.state.doc.toString()).toBe('def f():\n    if x:\n        \n    y = 1\n');
  });

  it('Enter in a tab-indented C block indents with tabs only', () => {
    const doc = 'int f(void) {\n\tif (x) {';
    const view = editor(doc, tabs, 'cpp', doc.length);
    insertNewlineAndIndent(view);
    expect(view.state.doc.toString()).toBe(`${doc}\n\t\t`);
  });

  it.each<[string, string, Indentation, number | [number, number], string]>([
    ['a tab at the cursor', 'ab', tabs, 1, 'a\tb'],
    ['spaces to the next stop', 'ab', spaces4, 1, 'a   b'],
    ['a full unit at a stop', 'abcd', spaces4, 4, 'abcd    '],
    ['a selection indents its lines', 'a\nb\nc', spaces4, [0, 3], '    a\n    b\nc'],
    ['a selection with tabs', 'a\nb', tabs, [0, 3], '\ta\n\tb'],
  ])('Tab: %s', (_name, doc, ind, cursor, expected) => {
    const view = editor(doc, ind, 'python', cursor);
    indentOrInsert(view);
    expect(view.state.doc.toString()).toBe(expected);
  });
});
