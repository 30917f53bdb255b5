// Outlines read from real parses: Markdown headings nested by level (ATX and
// Setext, none from a fence), and the definitions of Python, JavaScript,
// C and Rust nested by where they are defined.

import { describe, expect, it } from 'vitest';
import { EditorState, type Extension } from '@codemirror/state';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { javascript } from '@codemirror/lang-javascript';
import { cpp } from '@codemirror/lang-cpp';
import { rust } from '@codemirror/lang-rust';
import { itemAtLine, outlineOf } from '../../src/editor/outline';

const shown = (doc: string, language: Extension, isMarkdown = false) =>
  outlineOf(EditorState.create({ doc, extensions: [language] }), isMarkdown).map(
    (i) => `${'  '.repeat(i.depth)}${i.title}${i.kind ? ` (${i.kind})` : ''} @${i.line}`,
  );

describe('outlineOf', () => {
  it('nests Markdown headings by level and skips fenced code', () => {
    const doc = [
      '# Guide #',
      'text',
      '## Install',
      '```sh',
      '# not a heading',
      '```',
      '### From source',
      '## Use',
      'Setext',
      '------',
      '#### Deep',
      '# Appendix',
    ].join('\n');
    expect(shown(doc, markdown(), true)).toEqual([
      'Guide @1',
      '  Install @3',
      '    From source @7',
      '  Use @8',
      '  Setext @9',
      '    Deep @11',
      'Appendix @12',
    ]);
  });

  it.each<[string, string, Extension, string[]]>([
    [
      'Python',
      'import os\n\nclass Shape:\n    def area(self):\n        def helper():\n            pass\n\ndef main():\n    pass\n',
      python(),
      ['Shape (class) @3', '  area (function) @4', '    helper (function) @5', 'main (function) @8'],
    ],
    [
      'JavaScript',
      'function one(a, b) {}\nclass Two {\n  three() {}\n}\nconst x = 1;\n',
      javascript(),
      ['one (function) @1', 'Two (class) @2', '  three (method) @3'],
    ],
    [
      'C',
      'struct point { int x; };\nstatic int add(int a, int b) {\n\treturn a + b;\n}\n',
      cpp(),
      ['point (struct) @1', 'add (function) @2'],
    ],
    [
      'Rust',
      'struct S;\nimpl S {\n    fn new() -> S { S }\n}\nfn main() {}\n',
      rust(),
      ['S (struct) @1', 'S (impl) @2', '  new (function) @3', 'main (function) @5'],
    ],
  ])('lists the definitions of %s', (_name, doc, language, expected) => {
    expect(shown(doc, language)).toEqual(expected);
  });

  it('finds the item a reading position is in', () => {
    const items = [1, 5, 9].map((line) => ({ title: 'x', depth: 0, line, kind: '' }));
    expect([0, 1, 4, 5, 8, 100].map((line) => itemAtLine(items, line))).toEqual([-1, 0, 0, 1, 1, 2]);
  });
});
