// A pipe table as plain data: its rows of cell texts (the header first, the
// delimiter row apart as the columns' alignments) and back to text with its
// pipes lined up. Cells are split at unescaped pipes only, as the Markdown
// parser splits them; a cell's text is kept exactly, apart from the white
// space around it.

import { displayWidth } from './display-width';

export type Align = 'left' | 'right' | 'center' | null;

export interface TableData {
  /** The white space before the table's lines (a table inside a list item). */
  indent: string;
  /** The header row first, then the body rows; every row has as many cells as there are columns. */
  rows: string[][];
  aligns: Align[];
}

/** One cell of a row's text: its place between the pipes, and its text's. */
export interface CellSpan {
  /** Offsets in the line: from after the pipe before it to before the pipe after it. */
  from: number;
  to: number;
  /** The cell's text without the white space around it. */
  textFrom: number;
  textTo: number;
}

const DELIMITER_CELL = /^\s*:?-+:?\s*$/;

/** The cells of a row's line; a leading and a trailing pipe are edges, not cells. */
export function splitRow(line: string): CellSpan[] {
  const pipes: number[] = [];
  for (let i = 0; i < line.length; i++) {
    const ch = line.charCodeAt(i);
    if (ch === 92 /* \ */) i++;
    else if (ch === 124 /* | */) pipes.push(i);
  }
  let start = 0;
  while (start < line.length && (line[start] === ' ' || line[start] === '\t')) start++;
  let end = line.length;
  while (end > start && (line[end - 1] === ' ' || line[end - 1] === '\t')) end--;
  const leading = pipes.length > 0 && pipes[0] === start;
  const last = pipes[pipes.length - 1];
  const trailing = pipes.length > 0 && last === end - 1 && !(leading && pipes.length === 1);
  const from = leading ? start + 1 : start;
  const to = trailing ? end - 1 : end;
  const cuts = pipes.filter((p) => p >= from && p < to);
  const bounds = [from - 1, ...cuts, to];
  const cells: CellSpan[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const cellFrom = bounds[i] + 1;
    const cellTo = bounds[i + 1];
    let textFrom = cellFrom;
    let textTo = cellTo;
    while (textFrom < textTo && /\s/.test(line[textFrom])) textFrom++;
    while (textTo > textFrom && /\s/.test(line[textTo - 1])) textTo--;
    cells.push({ from: cellFrom, to: cellTo, textFrom, textTo });
  }
  return cells;
}

export function isDelimiterRow(line: string): boolean {
  // A line of dashes alone is a rule or a heading's underline.
  if (!line.includes('|') || !line.includes('-')) return false;
  const cells = splitRow(line);
  return cells.length > 0 && cells.every((c) => DELIMITER_CELL.test(line.slice(c.from, c.to)));
}

function alignOf(cell: string): Align {
  const t = cell.trim();
  const left = t.startsWith(':');
  const right = t.endsWith(':');
  return left && right ? 'center' : right ? 'right' : left ? 'left' : null;
}

/** The table of a header line, a delimiter line and body lines. */
export function parseTable(lines: readonly string[]): TableData {
  const indent = /^[ \t]*/.exec(lines[0] ?? '')![0];
  const cellsOf = (line: string) => splitRow(line).map((c) => line.slice(c.textFrom, c.textTo));
  const rows = lines.filter((_, i) => i !== 1).map(cellsOf);
  const delimiter = lines[1] ?? '';
  const aligns = splitRow(delimiter).map((c) => alignOf(delimiter.slice(c.from, c.to)));
  const columns = Math.max(aligns.length, ...rows.map((r) => r.length), 1);
  for (const row of rows) while (row.length < columns) row.push('');
  while (aligns.length < columns) aligns.push(null);
  return { indent, rows, aligns };
}

export interface FormattedTable {
  /** The table's lines joined by line feeds. */
  text: string;
  /** For each row and cell, where its text starts, as an offset in `text`. */
  cellStarts: number[][];
}

/** A cell's text in its column's width, and how many spaces come before the text. */
function pad(text: string, width: number, align: Align): { padded: string; lead: number } {
  const room = Math.max(0, width - displayWidth(text));
  const lead = align === 'right' ? room : align === 'center' ? room >> 1 : 0;
  return { padded: ' '.repeat(lead) + text + ' '.repeat(room - lead), lead };
}

function delimiterCell(width: number, align: Align): string {
  if (align === 'center') return ':' + '-'.repeat(Math.max(1, width - 2)) + ':';
  if (align === 'left') return ':' + '-'.repeat(width - 1);
  if (align === 'right') return '-'.repeat(width - 1) + ':';
  return '-'.repeat(width);
}

/** The table's text with every column as wide as its widest cell (three at least). */
export function formatTable(table: TableData): FormattedTable {
  const columns = table.aligns.length;
  const widths = table.aligns.map((_, c) => Math.max(3, ...table.rows.map((r) => displayWidth(r[c] ?? ''))));
  const lines: string[] = [];
  const cellStarts: number[][] = [];
  let offset = 0;
  const rowLine = (row: string[], starts: number[]): string => {
    let line = table.indent + '|';
    for (let c = 0; c < columns; c++) {
      const text = row[c] ?? '';
      const { padded, lead } = pad(text, widths[c], table.aligns[c]);
      line += ' ';
      starts.push(offset + line.length + lead);
      line += padded + ' |';
    }
    return line;
  };
  table.rows.forEach((row, r) => {
    const starts: number[] = [];
    const line = rowLine(row, starts);
    lines.push(line);
    cellStarts.push(starts);
    offset += line.length + 1;
    if (r === 0) {
      const delimiter = table.indent + '|' + widths.map((w, c) => ` ${delimiterCell(w, table.aligns[c])} |`).join('');
      lines.push(delimiter);
      offset += delimiter.length + 1;
    }
  });
  return { text: lines.join('\n'), cellStarts };
}
