// The pipe table around a place in the document, found by its lines: a
// header row, the delimiter row under it, and the body rows below while
// lines hold a pipe. Tables inside code blocks are not tables.

import type { EditorState, Line } from '@codemirror/state';
import { syntaxTree } from '@codemirror/language';
import type { SyntaxNode } from '@lezer/common';
import { isDelimiterRow, parseTable, splitRow, type TableData } from './table-model';

export interface TableAt {
  /** From the header line's start to the last row's end (before its line break). */
  from: number;
  to: number;
  /** The header, the delimiter and the body lines. */
  lines: Line[];
  data: TableData;
}

/** A place in a table: the row (0 is the header), the column, and how far into the cell's text. */
export interface CellAt {
  row: number;
  col: number;
  offset: number;
}

// How far up a body row may lie from its table's header; a longer table is
// still edited, from near its top.
const MAX_WALK = 5000;

const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'HTMLBlock', 'CommentBlock', 'CodeText']);

function insideCode(state: EditorState, pos: number): boolean {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (CODE_NODES.has(node.name)) return true;
  }
  return false;
}

const hasPipe = (line: Line) => line.text.includes('|');

function isHeaderOf(header: Line, delimiter: Line): boolean {
  if (!hasPipe(header) || !isDelimiterRow(delimiter.text)) return false;
  // A quoted table is left to the quote's own editing.
  if (/^\s*>/.test(header.text)) return false;
  return splitRow(header.text).length === splitRow(delimiter.text).length;
}

export function tableAt(state: EditorState, pos: number): TableAt | null {
  const doc = state.doc;
  const here = doc.lineAt(pos);
  if (!hasPipe(here)) return null;
  let headerNo = -1;
  if (here.number < doc.lines && isHeaderOf(here, doc.line(here.number + 1))) {
    headerNo = here.number;
  } else {
    for (let n = here.number; n > 1 && here.number - n < MAX_WALK; n--) {
      const line = doc.line(n);
      if (!hasPipe(line)) break;
      if (isHeaderOf(doc.line(n - 1), line)) {
        headerNo = n - 1;
        break;
      }
    }
  }
  if (headerNo < 0) return null;
  const lines = [doc.line(headerNo), doc.line(headerNo + 1)];
  for (let n = headerNo + 2; n <= doc.lines; n++) {
    const line = doc.line(n);
    if (!hasPipe(line) || line.text.trim() === '') break;
    lines.push(line);
  }
  if (here.number > lines[lines.length - 1].number) return null;
  if (insideCode(state, lines[0].from)) return null;
  return {
    from: lines[0].from,
    to: lines[lines.length - 1].to,
    lines,
    data: parseTable(lines.map((l) => l.text)),
  };
}

/** The cell at a place inside the table; the delimiter row counts as the header's. */
export function cellAt(table: TableAt, pos: number): CellAt {
  let index = table.lines.findIndex((l) => pos >= l.from && pos <= l.to);
  if (index < 0) index = pos < table.from ? 0 : table.lines.length - 1;
  const line = table.lines[index];
  const at = pos - line.from;
  const cells = splitRow(line.text);
  let col = cells.findIndex((c) => at <= c.to);
  if (col < 0) col = cells.length - 1;
  const cell = cells[Math.max(0, col)];
  const offset = index === 1 || !cell ? 0 : Math.min(Math.max(at - cell.textFrom, 0), cell.textTo - cell.textFrom);
  return { row: index === 0 ? 0 : Math.max(0, index - 1), col: Math.max(0, col), offset };
}
