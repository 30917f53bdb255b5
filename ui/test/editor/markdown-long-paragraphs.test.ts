// The bounds on long paragraphs: text under them parses as the plain
// Markdown parser does; a paragraph of many lines becomes several, each
// parsed as its text alone would be; one long line is marked in pieces
// that each give what the plain parser gives for that piece alone,
// covering the whole text with nothing lost, so pathological runs of open
// markers become a flat tree instead of a long wait.
import { describe, expect, it } from 'vitest';
import type { Tree } from '@lezer/common';
import { GFM, parser as base } from '@lezer/markdown';
import {
  LONG_INLINE,
  LONG_PARAGRAPH,
  MAX_DEPTH,
  PLAIN_INLINE,
  longParagraphs,
  pieceEnd,
} from '../../src/editor/markdown-long-paragraphs';

const plain = base.configure(GFM);
const bounded = base.configure([GFM, longParagraphs]);

function nodes(tree: Tree, shift = 0, from = 0, to = tree.length): string[] {
  const out: string[] = [];
  tree.iterate({
    from,
    to,
    enter: (n) => {
      if (n.from < from || n.to > to) return;
      out.push(`${n.name}@${n.from + shift}-${n.to + shift}`);
    },
  });
  return out;
}

interface Elt {
  type: number;
  from: number;
  to: number;
  children: readonly Elt[];
}
/** What the plain parser's inline pass gives (its elements keep their fields out of the typings), in the order a tree walk meets it. */
const elements = (list: readonly Elt[]): string[] =>
  list.flatMap((e) => [`${plain.nodeSet.types[e.type]!.name}@${e.from}-${e.to}`, ...elements(e.children)]);

const withoutDocument = (list: string[]) => list.filter((n) => !n.startsWith('Document@'));

const inlineNodes = (tree: Tree, shift = 0) =>
  nodes(tree, shift).filter((n) => !/^(Document|Paragraph|Table|TableRow|TableCell|TableHeader)@/.test(n));

const dense = 'word *em* **strong** `code` [l](u) ~~s~~ <https://a.org> ';

describe('long inline text', () => {
  it.each([
    ['a short paragraph', dense.repeat(20)],
    ['just under the bound', dense.repeat(Math.floor(LONG_INLINE / dense.length))],
  ])('%s parses as before', (_, text) => {
    expect(nodes(bounded.parse(text))).toEqual(nodes(plain.parse(text)));
  });

  it.each([
    ['one line', dense.repeat(450)],
    ['no spaces', '*a_'.repeat(8000)],
    ['open links', '[a]('.repeat(6000)],
  ])('over the bound, on %s, is marked piece by piece', (_, text) => {
    expect(text.length).toBeGreaterThan(LONG_INLINE);
    expect(text.length).toBeLessThanOrEqual(PLAIN_INLINE);
    const want: string[] = [];
    let from = 0;
    for (; from < text.length;) {
      const to = pieceEnd(text, from);
      expect(to).toBeGreaterThan(from);
      want.push(...elements(plain.parseInline(text.slice(from, to), from) as unknown as Elt[]));
      from = to;
    }
    expect(from).toBe(text.length);
    const tree = bounded.parse(text);
    expect(tree.length).toBe(text.length);
    expect(inlineNodes(tree)).toEqual(want);
  });

  it.each([
    ['dense text', dense.repeat(3000)],
    ['open links', '[a]('.repeat(50000)],
  ])('one line of %s past the plain bound is one plain paragraph', (_, text) => {
    expect(text.length).toBeGreaterThan(PLAIN_INLINE);
    expect(nodes(bounded.parse(text + '\n\nafter *em*\n'))).toEqual([
      `Document@0-${text.length + 13}`,
      `Paragraph@0-${text.length}`,
      `Paragraph@${text.length + 2}-${text.length + 12}`,
      `Emphasis@${text.length + 8}-${text.length + 12}`,
      `EmphasisMark@${text.length + 8}-${text.length + 9}`,
      `EmphasisMark@${text.length + 11}-${text.length + 12}`,
    ]);
  });

  it.each([
    ['dense lines', (dense.repeat(6) + '\n').repeat(400)],
    ['marks across line breaks', 'w **b\nc** '.repeat(3000)],
    ['in a quote', ('> ' + dense.repeat(3) + '\n').repeat(600)],
  ])('a long paragraph of %s is cut at line starts into paragraphs parsed alone', (_, text) => {
    const tree = bounded.parse(text);
    const paragraphs = tree.topNode.getChildren('Paragraph');
    const inQuote = tree.topNode.getChild('Blockquote')?.getChildren('Paragraph') ?? [];
    const parts = paragraphs.length ? paragraphs : inQuote;
    expect(parts.length).toBeGreaterThan(1);
    let at = parts[0]!.from;
    for (const part of parts) {
      expect(part.to - part.from).toBeLessThan(LONG_PARAGRAPH + 1024);
      expect(text.slice(at, part.from).trim().replace(/^>/, '')).toBe('');
      at = part.to;
      if (paragraphs.length) {
        const alone = plain.parse(text.slice(part.from, part.to));
        expect(withoutDocument(nodes(tree, 0, part.from, part.to))).toEqual(withoutDocument(nodes(alone, part.from)));
      }
    }
    expect(text.slice(at).trim()).toBe('');
  });

  it('keeps the block structure around a long paragraph', () => {
    const text = `# Title\n\n${(dense + '\n').repeat(500)}\n- item *one*\n\n> quote **two**\n`;
    const blocks = (tree: Tree) => {
      const out: string[] = [];
      for (let n = tree.topNode.firstChild; n; n = n.nextSibling) out.push(`${n.name}@${n.from}-${n.to}`);
      return out;
    };
    const tree = bounded.parse(text);
    const [first, ...rest] = blocks(tree);
    const [plainFirst, , ...plainRest] = blocks(plain.parse(text));
    expect(first).toBe(plainFirst);
    expect(rest.filter((b) => !b.startsWith('Paragraph@'))).toEqual(plainRest);
    const tail = text.indexOf('- item');
    expect(nodes(tree, 0, tail, text.length)).toEqual(nodes(plain.parse(text), 0, tail, text.length));
  });

  it.each([
    ['lists', '- ', 2],
    ['quotes', '> ', 1],
    ['lists in quotes', '- > ', 3],
  ])('%s nested past the bound end in a plain paragraph; under it, as before', (_, marker, perLevel) => {
    const shallow = `${marker.repeat(Math.floor(MAX_DEPTH / perLevel) - 2)}*a*\n`;
    expect(nodes(bounded.parse(shallow))).toEqual(nodes(plain.parse(shallow)));
    const text = `${marker.repeat(20000)}a *b*\n\nafter\n`;
    const tree = bounded.parse(text);
    let depth = 0;
    let deepest: { name: string; from: number; to: number } | null = null;
    tree.iterate({
      enter: (n) => {
        depth++;
        if (n.name === 'Paragraph' && !deepest) deepest = { name: n.name, from: n.from, to: n.to };
        expect(depth).toBeLessThanOrEqual(MAX_DEPTH + 2);
      },
      leave: () => void depth--,
    });
    const first = deepest as { from: number; to: number } | null;
    expect(first?.to).toBe(text.indexOf('\n'));
    expect(text.slice(first!.from, first!.to).startsWith(marker.trim())).toBe(true);
    expect(nodes(tree, 0, first!.from, first!.to)).toEqual([`Paragraph@${first!.from}-${first!.to}`]);
    expect(tree.topNode.lastChild!.name).toBe('Paragraph');
  });

  it('cuts a piece after a line break, else after a space, never inside a surrogate pair', () => {
    const line = 'x'.repeat(1800) + '\n' + 'y'.repeat(1000);
    expect(pieceEnd(line, 0)).toBe(1801);
    const spaced = 'x'.repeat(1800) + ' ' + 'y'.repeat(1000);
    expect(pieceEnd(spaced, 0)).toBe(1801);
    const astral = '😀'.repeat(2000);
    expect(pieceEnd(astral, 0) % 2).toBe(0);
    expect(pieceEnd('short', 0)).toBe(5);
  });
});
