// A bound on the inline parse of one long paragraph or table cell. The
// Markdown parser resolves emphasis, links and code spans over the whole
// inline text of a block at once, which for tens of thousands of open
// markers costs time that grows with their square and freezes the editor
// for seconds. Text longer than LONG_INLINE is parsed in pieces of about
// PIECE characters, each cut after a line break (or a space on one long
// line), so a construct is found only within its piece: what crosses a
// cut stays plain text, and everything else is marked as before.

import type { InlineContext, MarkdownConfig } from '@lezer/markdown';

export const LONG_INLINE = 16384;
const PIECE = 2048;
// How far back from a piece's end a line break or space is looked for.
const CUT_LOOKBACK = 512;

/** Where the piece starting at `from` ends in `text` (relative positions). */
export function pieceEnd(text: string, from: number): number {
  const hard = from + PIECE;
  if (hard >= text.length) return text.length;
  const floor = hard - CUT_LOOKBACK;
  const line = text.lastIndexOf('\n', hard - 1);
  if (line >= floor) return line + 1;
  const space = text.lastIndexOf(' ', hard - 1);
  if (space >= floor) return space + 1;
  // Not inside a surrogate pair.
  const code = text.charCodeAt(hard - 1);
  return code >= 0xd800 && code < 0xdc00 ? hard + 1 : hard;
}

function parsePieces(cx: InlineContext, _next: number, pos: number): number {
  if (pos !== cx.offset || cx.end - cx.offset <= LONG_INLINE) return -1;
  const text = cx.slice(cx.offset, cx.end);
  for (let from = 0; from < text.length;) {
    const to = pieceEnd(text, from);
    for (const element of cx.parser.parseInline(text.slice(from, to), cx.offset + from)) cx.addElement(element);
    from = to;
  }
  return cx.end;
}

/** The Markdown parser's extension that parses long inline text in pieces. */
export const inlineBudget: MarkdownConfig = {
  parseInline: [{ name: 'LongInline', parse: parsePieces, before: 'Escape' }],
};
