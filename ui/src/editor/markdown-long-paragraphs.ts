// Bounds on what one long paragraph or deep nesting costs the editor's
// Markdown parser.
//
// The parser resolves emphasis, links and code spans over the whole inline
// text of a block at once, which for tens of thousands of open markers
// costs time that grows with their square and freezes the editor for
// seconds. Inline text longer than LONG_INLINE is parsed in pieces of about
// PIECE characters, each cut after a line break (or a space on one long
// line), so a construct is found only within its piece: what crosses a cut
// stays plain text, and everything else is marked as before. Inline text
// longer than PLAIN_INLINE (one line of hundreds of kilobytes) is left
// plain: pieces of it would still be parsed again at every keystroke.
//
// And a paragraph is reparsed whole at every keystroke in it, so one of
// megabytes without a blank line would cost that much per key: a paragraph
// ends at the first line that starts after LONG_PARAGRAPH characters of it,
// and the next line starts another. (Not a table's rows, which belong
// together; their cells are short.)
//
// Lists and quotes nested thousands deep on one line cost as much at every
// keystroke there: past MAX_DEPTH blocks deep, the rest of a line is a
// plain paragraph rather than more blocks.

import type { BlockContext, InlineContext, LeafBlock, Line, MarkdownConfig } from '@lezer/markdown';

export const LONG_INLINE = 16384;
export const PLAIN_INLINE = 32768;
export const LONG_PARAGRAPH = 8192;
export const MAX_DEPTH = 100;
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
  if (cx.end - cx.offset > PLAIN_INLINE) return cx.end;
  const text = cx.slice(cx.offset, cx.end);
  for (let from = 0; from < text.length;) {
    const to = pieceEnd(text, from);
    for (const element of cx.parser.parseInline(text.slice(from, to), cx.offset + from)) cx.addElement(element);
    from = to;
  }
  return cx.end;
}

function endsLongParagraph(_cx: BlockContext, _line: Line, leaf: LeafBlock): boolean {
  if (leaf.content.length < LONG_PARAGRAPH) return false;
  const firstLine = leaf.content.indexOf('\n');
  return !leaf.content.slice(0, firstLine < 0 ? undefined : firstLine).includes('|');
}

function plainWhenDeep(cx: BlockContext, line: Line): boolean {
  if (cx.depth < MAX_DEPTH || line.next < 0) return false;
  cx.addElement(cx.elt('Paragraph', cx.lineStart + line.pos, cx.lineStart + line.text.length));
  cx.nextLine();
  return true;
}

/** The Markdown parser's extension that bounds long paragraphs and long inline text. */
export const longParagraphs: MarkdownConfig = {
  parseBlock: [
    { name: 'LongParagraph', endLeaf: endsLongParagraph },
    { name: 'DeepNesting', parse: plainWhenDeep, before: 'IndentedCode' },
  ],
  parseInline: [{ name: 'LongInline', parse: parsePieces, before: 'Escape' }],
};
