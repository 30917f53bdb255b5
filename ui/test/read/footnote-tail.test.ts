// The footnote plug-in's closing rule with the token list that appends in
// place gives the HTML the plug-in gives alone, for notes referred to more
// than once, inline notes, notes of several paragraphs and thousands of notes.
import { describe, expect, it } from 'vitest';
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import { linearFootnoteTail } from '../../src/read/footnote-tail';

const lines = (n: number, f: (i: number) => string) => Array.from({ length: n }, (_, i) => f(i)).join('\n') + '\n';

describe('footnotes gathered in one pass', () => {
  it.each([
    ['none', 'Just *text*.\n'],
    ['repeated and inline', 'A[^a] b[^b] a again[^a] and ^[inline *note*].\n\n[^a]: First.\n[^b]: Second.\n'],
    ['several paragraphs', 'See[^long].\n\n[^long]: One.\n\n    Two, `code`.\n\n    - a list\n\nAfter.\n'],
    ['undefined', 'A[^missing] ref.\n'],
    ['thousands', lines(3000, (i) => `Text[^${i}].`) + '\n' + lines(3000, (i) => `[^${i}]: note ${i}`)],
  ])('%s', (_, text) => {
    const plain = new MarkdownIt().use(footnote);
    const linear = new MarkdownIt().use(footnote).use(linearFootnoteTail);
    const tokens = linear.parse(text, {});
    expect(Array.isArray(tokens) && tokens.constructor).toBe(Array);
    expect(linear.render(text)).toBe(plain.render(text));
  });
});
