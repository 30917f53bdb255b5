// GFM tables in the live preview: away from the selection each row's line is
// drawn as a row of cells whose column widths all rows share, so the columns
// line up whatever the pipes' places in the text. The text stays one line per
// row (a widget within each line), so the editor's lines and the caret's
// movement are those of the source.

import type { Range, Text } from '@codemirror/state';
import { Decoration, WidgetType } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import type { Typesetter } from './math';

export type Align = 'left' | 'center' | 'right' | null;
export type RowKind = 'head' | 'rule' | 'body';

// Widths come from this many rows at most: a huge table costs no more.
const MEASURED_ROWS = 500;

/** The cells of a row's text: between its pipes, outer pipes optional, `\|` kept in a cell. */
export function splitRow(text: string): string[] {
  const cells: string[] = [];
  let cell = '';
  let code = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\' && text[i + 1] === '|') {
      cell += '|';
      i++;
    } else if (c === '`') {
      code = !code;
      cell += c;
    } else if (c === '|' && !code) {
      cells.push(cell);
      cell = '';
    } else {
      cell += c;
    }
  }
  cells.push(cell);
  if (cells.length > 1 && text.trimStart().startsWith('|')) cells.shift();
  if (cells.length > 1 && /\|\s*$/.test(text) && !/\\\|\s*$/.test(text)) cells.pop();
  return cells.map((s) => s.trim());
}

function alignOf(delimiter: string): Align {
  const left = delimiter.startsWith(':');
  const right = delimiter.endsWith(':');
  return left && right ? 'center' : right ? 'right' : left ? 'left' : null;
}

export interface TableShape {
  columns: number;
  /** Each column's share of the width, in per cent. */
  widths: number[];
  aligns: Align[];
}

/** Column count, shares and alignment from the rows' texts (the second is the delimiter row). */
export function tableShape(rows: readonly string[]): TableShape {
  const head = splitRow(rows[0] ?? '');
  const aligns = splitRow(rows[1] ?? '').map(alignOf);
  const columns = Math.max(head.length, 1);
  const longest = new Array<number>(columns).fill(3);
  rows.forEach((row, index) => {
    if (index === 1) return;
    splitRow(row).forEach((cell, col) => {
      if (col < columns) longest[col] = Math.max(longest[col]!, Math.min([...cell].length, 60));
    });
  });
  const total = longest.reduce((a, b) => a + b, 0);
  return {
    columns,
    widths: longest.map((n) => (n / total) * 100),
    aligns: Array.from({ length: columns }, (_, i) => aligns[i] ?? null),
  };
}

// A cell's inline markup, drawn as the rest of Live draws it: code, strong,
// emphasis, struck text, a link's text, a formula.
const INLINE =
  /(`[^`]+`)|\*\*([^*]+)\*\*|__([^_]+)__|\*([^*\s][^*]*)\*|_([^_\s][^_]*)_|~~([^~]+)~~|\[([^\]]+)\]\([^)]*\)|\$([^$\s](?:[^$]*[^$\s])?)\$/g;
const INLINE_CLASSES = [
  'ne-md-code',
  'ne-md-strong',
  'ne-md-strong',
  'ne-md-emph',
  'ne-md-emph',
  'ne-md-strike',
  'ne-md-link',
];

function fillCell(cell: HTMLElement, text: string, katex: Typesetter | null): void {
  let at = 0;
  for (const m of text.matchAll(INLINE)) {
    if (m.index > at) cell.append(text.slice(at, m.index));
    at = m.index + m[0].length;
    const group = m.slice(1).findIndex((g) => g !== undefined);
    const inner = m[group + 1]!;
    if (group === 7 && katex) {
      const math = document.createElement('span');
      math.className = 'ne-md-math';
      math.title = inner;
      math.innerHTML = katex.renderToString(inner, { displayMode: false, throwOnError: false, trust: false });
      cell.append(math);
    } else if (group === 7) {
      cell.append(m[0]);
    } else {
      const span = document.createElement('span');
      span.className = INLINE_CLASSES[group]!;
      span.textContent = group === 0 ? inner.slice(1, -1) : inner;
      cell.append(span);
    }
  }
  if (at < text.length) cell.append(text.slice(at));
}

export class TableRowWidget extends WidgetType {
  constructor(
    readonly kind: RowKind,
    readonly cells: readonly string[],
    readonly shape: TableShape,
    readonly katex: Typesetter | null = null,
  ) {
    super();
  }

  eq(other: TableRowWidget): boolean {
    return (
      other.kind === this.kind &&
      other.katex === this.katex &&
      other.cells.join('\u0000') === this.cells.join('\u0000') &&
      other.shape.widths.join() === this.shape.widths.join() &&
      other.shape.aligns.join() === this.shape.aligns.join()
    );
  }

  toDOM(): HTMLElement {
    const row = document.createElement('span');
    row.className = `ne-md-table-row ne-md-table-${this.kind}`;
    if (this.kind === 'rule') return row;
    row.setAttribute('role', 'row');
    for (let col = 0; col < this.shape.columns; col++) {
      const cell = document.createElement('span');
      cell.className = 'ne-md-table-cell';
      cell.setAttribute('role', this.kind === 'head' ? 'columnheader' : 'cell');
      cell.style.width = `${this.shape.widths[col]!.toFixed(3)}%`;
      const align = this.shape.aligns[col];
      if (align) cell.style.textAlign = align;
      fillCell(cell, this.cells[col] ?? '', this.katex);
      row.append(cell);
    }
    return row;
  }
}

const tableLine = Decoration.line({ class: 'ne-md-table-line' });
const ruleLine = Decoration.line({ class: 'ne-md-table-line ne-md-table-rule-line' });

/**
 * The decorations of a table's rows in view; false when its text is not a
 * table of one row per line (then it stays as written).
 */
export function tableDecorations(
  doc: Text,
  table: SyntaxNode,
  visible: { from: number; to: number },
  add: (key: string, range: Range<Decoration>) => void,
  katex: Typesetter | null = null,
): boolean {
  const first = doc.lineAt(table.from);
  const last = doc.lineAt(table.to);
  if (last.number - first.number < 1) return false;
  const measured: string[] = [];
  for (let n = first.number; n <= Math.min(last.number, first.number + MEASURED_ROWS); n++) {
    measured.push(doc.line(n).text);
  }
  const shape = tableShape(measured);
  const from = Math.max(first.number, doc.lineAt(Math.max(visible.from, table.from)).number);
  const to = Math.min(last.number, doc.lineAt(Math.min(visible.to, table.to)).number);
  for (let n = from; n <= to; n++) {
    const line = doc.line(n);
    const kind: RowKind = n === first.number ? 'head' : n === first.number + 1 ? 'rule' : 'body';
    const widget = new TableRowWidget(kind, kind === 'rule' ? [] : splitRow(line.text), shape, katex);
    add(`tl${line.from}`, (kind === 'rule' ? ruleLine : tableLine).range(line.from));
    if (line.length > 0) add(`tr${line.from}`, Decoration.replace({ widget }).range(line.from, line.to));
  }
  return true;
}
