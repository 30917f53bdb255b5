// The section-wise Markdown parser against the Markdown parser run over the
// whole document: the same nodes in the same places, for documents whose
// constructs run across headings, after random edits parsed incrementally,
// and after a parse stopped part-way and taken up again.
import { describe, expect, it } from 'vitest';
import { IterMode, Tree, TreeFragment, type Parser } from '@lezer/common';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { javascript } from '@codemirror/lang-javascript';
import { LanguageDescription } from '@codemirror/language';
import { GFM } from '@lezer/markdown';
import { SectionParser, isBoundary, nextBoundary } from '../../src/editor/markdown-sections';

const plain: Parser = markdown({
  base: markdownLanguage,
  extensions: GFM,
  codeLanguages: [LanguageDescription.of({ name: 'javascript', alias: ['js'], support: javascript() })],
}).language.parser;
const sectioned = new SectionParser(plain);

/** Every node with its place, nested code languages included. */
function nodes(tree: Tree): string[] {
  const out: string[] = [];
  tree.iterate({ enter: (n) => void out.push(`${n.name}@${n.from}-${n.to}`) });
  return out;
}

const input = (text: string) => ({
  length: text.length,
  lineChunks: false,
  chunk: (from: number) => text.slice(from),
  read: (from: number, to: number) => text.slice(from, to),
});

describe('section boundaries', () => {
  it.each([
    ['a\n\n# h', 3, true],
    ['a\n  \t\n## h\n', 6, true],
    ['a\n# h', 2, false], // no blank line before
    ['a\n\n#h', 3, false], // not a heading
    ['a\n\n ## h', 3, false], // indented
    ['a\n\n####### h', 3, false], // seven marks
    ['a\n\n#', 3, true],
  ])('%j at %i: %s', (text, pos, want) => {
    expect(isBoundary(input(text), pos)).toBe(want);
    expect(nextBoundary(input(text), 0)).toBe(want ? pos : text.length);
  });

  it('finds a boundary at and across the edges of the scan windows', () => {
    for (const around of [1024, 2816, 16384]) {
      for (let n = around - 12; n <= around + 4; n++) {
        const text = 'x'.repeat(n) + '\n\n# far\n';
        expect(nextBoundary(input(text), 0), `${n}`).toBe(n + 2);
        expect(nextBoundary(input(text + 'y'.repeat(20000)), 0), `${n}`).toBe(n + 2);
      }
    }
  });
});

// Documents whose sections must be taken together, or not.
const documents: Array<[string, string]> = [
  ['plain sections', '# One\n\ntext *em*\n\n## Two\n\n- a\n- b\n\n# Three\n'],
  ['an open fence runs over headings', 'intro\n\n```\ncode\n\n# not a heading\n\n# nor this\n'],
  ['a fence closed later', '# A\n\n~~~js\nlet x;\n\n# inside\n~~~\n\n# B\n\ntext\n'],
  ['a comment block', '# A\n\n<!--\n\n# inside\n-->\n\n# B\n'],
  ['a script block', '# A\n\n<script>\n\n# inside\n</script>\n\n# B\n'],
  ['a list with indented continuation', '- a\n\n  more\n\n# B\n\n  indented\n'],
  ['a quote and indented code', '> q\n\n# A\n\n    code\n\n# B\n'],
  ['setext headings and rules', 'Title\n=====\n\n# A\n\nSub\n---\n\n---\n\n# B\n'],
  ['reference links', '# A\n\n[x][ref] and [ref]\n\n# B\n\n[ref]: https://example.org\n'],
  ['tables', '# A\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n# B\n\n| c |\n|---|\n'],
  ['a fence in a list item', '- a\n\n  ```\n  code\n\n# B\n\ntext\n'],
  ['trailing blank lines', '# A\n\ntext\n\n\n\n'],
  ['no trailing newline', '# A\n\ntext\n\n# B'],
  ['nested code', '# A\n\n```js\nlet x = 1;\n\n# y\n```\n\n# B\n\n```js\nf(2)\n'],
];

describe('a whole document parsed by sections', () => {
  it.each(documents)('%s', (_name, text) => {
    const tree = sectioned.parse(text);
    const whole = plain.parse(text);
    expect(nodes(tree)).toEqual(nodes(whole));
    // The innermost node at each place, in the code's own language too.
    const innermost = (t: Tree) => Array.from(text, (_c, i) => t.resolveInner(i, 1).name);
    expect(innermost(tree)).toEqual(innermost(whole));
  });
});

// A small deterministic generator, so that a failure comes back the same.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pieces = [
  '\n',
  '\n\n',
  '\n\n# ',
  '# ',
  '## h\n',
  '```',
  '```js\n',
  '~~~',
  '<!--',
  '-->',
  '<pre>',
  '</pre>',
  '- ',
  '> ',
  '    ',
  'word ',
  '*em*',
  '| a |',
  '|---|',
  '[x]: /u',
  '---',
  '===',
];

/**
 * `steps` random edits of `text`, each parsed by sections from the tree
 * before (now and then stopped part-way first, as the editor stops at the
 * end of the viewport, and taken up again), each compared with a whole parse.
 */
function editAndCompare(text: string, seed: number, steps: number, choose: () => string): void {
  const next = random(seed);
  let fragments = TreeFragment.addTree(sectioned.parse(text));
  for (let step = 0; step < steps; step++) {
    const from = Math.floor(next() * (text.length + 1));
    const to = Math.min(text.length, from + (next() < 0.3 ? Math.floor(next() * 12) : 0));
    const insert = next() < 0.8 ? choose() : '';
    text = text.slice(0, from) + insert + text.slice(to);
    fragments = TreeFragment.applyChanges(fragments, [
      { fromA: from, toA: to, fromB: from, toB: from + insert.length },
    ]);
    if (next() < 0.3) {
      const parse = sectioned.startParse(text, fragments);
      parse.stopAt(Math.floor(next() * text.length));
      let partial: Tree | null;
      while (!(partial = parse.advance()));
      fragments = TreeFragment.addTree(partial, fragments, true);
    }
    const tree = sectioned.parse(text, fragments);
    fragments = TreeFragment.addTree(tree);
    expect(nodes(tree), `seed ${seed}, step ${step}`).toEqual(nodes(plain.parse(text)));
  }
}

describe('incremental parses by sections', () => {
  it('match a whole parse after every random edit', () => {
    const base = documents.map(([, text]) => text).join('\n\n');
    for (let seed = 1; seed <= 12; seed++) {
      const next = random(seed);
      editAndCompare(base, seed, 60, () => pieces[Math.floor(next() * pieces.length)]!);
    }
  });

  it('match a whole parse in a document of many runs of sections', () => {
    const base = documents.map(([, text]) => text).join('\n\n');
    for (let seed = 21; seed <= 26; seed++) {
      const next = random(seed);
      editAndCompare(base.repeat(20), seed, 30, () => pieces[Math.floor(next() * pieces.length)]!);
    }
    // Six seeds of whole-document reparses: seconds on a small or busy machine.
  }, 60000);

  it('match a whole parse in a long section, parsed with the fragments of the tree before', () => {
    const text = 'Some *words* and `code`.\n- an item\n\n> quoted\n\n```\nfenced\n```\n\n'.repeat(1200);
    const next = random(99);
    const inline = pieces.filter((piece) => !piece.includes('#'));
    editAndCompare(text, 99, 20, () => inline[Math.floor(next() * inline.length)]!);
  });

  it('shares all but a few nodes above the sections with the tree before', () => {
    const text = Array.from({ length: 2000 }, (_, i) => `# S${i}\n\ntext ${i}\n\n`).join('');
    const anonymous = (tree: Tree, into: Tree[] = []): Tree[] => {
      for (const child of tree.children) {
        if (child instanceof Tree && child.type.isAnonymous) {
          into.push(child);
          anonymous(child, into);
        }
      }
      return into;
    };
    const before = sectioned.parse(text);
    const at = text.indexOf('text 1000') + 4;
    const after = sectioned.parse(text.slice(0, at) + 'x' + text.slice(at), [
      ...TreeFragment.applyChanges(TreeFragment.addTree(before), [{ fromA: at, toA: at, fromB: at, toB: at + 1 }]),
    ]);
    const old = new Set(anonymous(before));
    const nodesAfter = anonymous(after);
    const fresh = nodesAfter.filter((node) => !old.has(node));
    expect(nodesAfter.length).toBeGreaterThan(2000);
    expect(fresh.length).toBeLessThan(40);
  });

  it('takes the unchanged sections of the tree before', () => {
    const text = Array.from({ length: 40 }, (_, i) => `# S${i}\n\ntext ${i}\n\n`).join('');
    const before = sectioned.parse(text);
    const at = text.indexOf('text 20') + 4;
    const after = sectioned.parse(text.slice(0, at) + 'x' + text.slice(at), [
      ...TreeFragment.applyChanges(TreeFragment.addTree(before), [{ fromA: at, toA: at, fromB: at, toB: at + 1 }]),
    ]);
    // The anonymous node that holds the section of the heading at `pos`.
    const sectionAt = (tree: Tree, pos: number) => {
      const cursor = tree.cursor(IterMode.IncludeAnonymous);
      cursor.moveTo(pos, 1);
      while (cursor.name !== 'ATXHeading1') cursor.parent();
      cursor.parent();
      return cursor.tree;
    };
    const s5 = text.indexOf('# S5\n');
    const s30 = text.indexOf('# S30\n');
    const s20 = text.indexOf('# S20\n');
    expect(sectionAt(after, s5)).toBe(sectionAt(before, s5));
    expect(sectionAt(after, s30 + 1)).toBe(sectionAt(before, s30));
    expect(sectionAt(after, s20)).not.toBe(sectionAt(before, s20));
  });
});
