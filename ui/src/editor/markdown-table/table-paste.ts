// Tab-separated text (what a spreadsheet puts on the clipboard) pasted into
// a table becomes rows of it; pasted on an empty line outside a table, a new
// table with the first line as its header.

import type { EditorState, TransactionSpec } from '@codemirror/state';
import { formatTable, type TableData } from './table-model';
import { cellAt, tableAt } from './table-locate';
import { writeTable } from './table-edit';

/** The rows of a tab-separated text, or null when it has no tab. */
export function tabSeparatedRows(text: string): string[][] | null {
  if (!text.includes('\t')) return null;
  const lines = text.replace(/\r\n?/g, '\n').replace(/\n+$/, '').split('\n');
  // A pipe in a cell's text would split it in two.
  return lines.map((line) => line.split('\t').map((cell) => cell.trim().replace(/(?<!\\)\|/g, '\\|')));
}

function widen(data: TableData, columns: number): void {
  while (data.aligns.length < columns) {
    data.aligns.push(null);
    for (const row of data.rows) row.push('');
  }
}

const filled = (row: string[], columns: number) => [
  ...row,
  ...Array<string>(Math.max(0, columns - row.length)).fill(''),
];

/**
 * The edit a paste makes, or null when the paste is left to the editor. In a
 * table the pasted rows go below the caret's row (into it, when it is
 * empty): no cell's text is written over.
 */
export function tablePaste(state: EditorState, text: string): TransactionSpec | null {
  const pasted = tabSeparatedRows(text);
  if (!pasted || state.readOnly) return null;
  const head = state.selection.main.head;
  const table = tableAt(state, head);
  if (table) {
    const { row } = cellAt(table, head);
    const data: TableData = { ...table.data, rows: table.data.rows.map((r) => [...r]), aligns: [...table.data.aligns] };
    widen(data, Math.max(...pasted.map((r) => r.length)));
    const columns = data.aligns.length;
    const intoEmpty = data.rows[row].every((c) => c === '');
    const at = intoEmpty ? row : row + 1;
    data.rows.splice(at, intoEmpty ? 1 : 0, ...pasted.map((r) => filled(r, columns)));
    const lastRow = at + pasted.length - 1;
    const lastCol = pasted[pasted.length - 1].length - 1;
    return writeTable(table, data, { row: lastRow, col: lastCol, offset: Infinity }, 'input.paste');
  }
  const line = state.doc.lineAt(head);
  if (line.text.trim() !== '' || pasted.length < 2 || !state.selection.main.empty) return null;
  const columns = Math.max(...pasted.map((r) => r.length));
  if (columns < 2) return null;
  const formatted = formatTable({
    indent: '',
    rows: pasted.map((r) => filled(r, columns)),
    aligns: Array(columns).fill(null),
  });
  return {
    changes: { from: line.from, to: line.to, insert: formatted.text },
    selection: { anchor: line.from + formatted.text.length },
    scrollIntoView: true,
    userEvent: 'input.paste',
  };
}
