// Editing a pipe table as a whole: moving between cells, adding, removing
// and moving rows and columns, and lining its pipes up again. Each edit
// takes the table apart into its cells, changes those, and writes the whole
// table back in one transaction (one undo step), with the caret put back
// into a cell by its row and column.

import { EditorSelection, type EditorState, type StateCommand, type TransactionSpec } from '@codemirror/state';
import { formatTable, type TableData } from './table-model';
import { cellAt, tableAt, type CellAt, type TableAt } from './table-locate';

/** Where the caret goes in the written table: into a cell, its text selected or at an offset. */
export interface CaretPlace {
  row: number;
  col: number;
  /** Select the cell's text (the default), or put the caret this far into it. */
  offset?: number;
}

const copy = (data: TableData): TableData => ({
  indent: data.indent,
  rows: data.rows.map((r) => [...r]),
  aligns: [...data.aligns],
});

/** The transaction that writes `data` in place of the table and puts the caret into a cell. */
export function writeTable(table: TableAt, data: TableData, place: CaretPlace, userEvent: string): TransactionSpec {
  const formatted = formatTable(data);
  const row = Math.min(Math.max(place.row, 0), data.rows.length - 1);
  const col = Math.min(Math.max(place.col, 0), data.aligns.length - 1);
  const start = table.from + formatted.cellStarts[row][col];
  const length = data.rows[row][col].length;
  const selection =
    place.offset === undefined
      ? EditorSelection.single(start, start + length)
      : EditorSelection.single(start + Math.min(place.offset, length));
  return {
    changes: { from: table.from, to: table.to, insert: formatted.text },
    selection,
    scrollIntoView: true,
    userEvent,
  };
}

/** The text of the table lined up, or null when it already is. */
export function realigned(table: TableAt, state: EditorState): string | null {
  const text = formatTable(table.data).text;
  return text === state.sliceDoc(table.from, table.to) ? null : text;
}

type TableChange = (data: TableData, at: CellAt) => CaretPlace | 'remove' | 'exit' | null;

const emptyRow = (columns: number) => Array.from({ length: columns }, () => '');

/** A command that changes the table around the caret; false outside a table. */
function tableCommand(change: TableChange, userEvent = 'input.table'): StateCommand {
  return ({ state, dispatch }) => {
    if (state.readOnly) return false;
    const head = state.selection.main.head;
    const table = tableAt(state, head);
    if (!table) return false;
    const at = cellAt(table, head);
    const data = copy(table.data);
    const place = change(data, at);
    if (place === null) return true;
    if (place === 'remove') {
      // The table goes with its line break, and the caret stands where it was.
      const to = Math.min(state.doc.length, table.to + 1);
      dispatch(state.update({ changes: { from: table.from, to }, selection: { anchor: table.from }, userEvent }));
      return true;
    }
    if (place === 'exit') {
      const formatted = formatTable(data).text + '\n';
      dispatch(
        state.update({
          changes: { from: table.from, to: table.to, insert: formatted },
          selection: { anchor: table.from + formatted.length },
          scrollIntoView: true,
          userEvent,
        }),
      );
      return true;
    }
    dispatch(state.update(writeTable(table, data, place, userEvent)));
    return true;
  };
}

const columnsOf = (data: TableData) => data.aligns.length;
const rowIsEmpty = (row: readonly string[]) => row.every((cell) => cell === '');

/** Tab: the next cell; from the last one, a new row's first. */
export const nextCell = tableCommand((data, { row, col }) => {
  if (col + 1 < columnsOf(data)) return { row, col: col + 1 };
  if (row + 1 >= data.rows.length) data.rows.push(emptyRow(columnsOf(data)));
  return { row: row + 1, col: 0 };
});

/** Shift+Tab: the cell before; the first cell stays where it is. */
export const previousCell = tableCommand((data, { row, col }) => {
  if (col > 0) return { row, col: col - 1 };
  if (row > 0) return { row: row - 1, col: columnsOf(data) - 1 };
  return { row: 0, col: 0 };
});

/**
 * Enter: the cell below; from the last row, a new row. Enter in an empty
 * last row leaves the table: the row goes and the caret is on the line after.
 */
export const cellBelow = tableCommand((data, { row, col }) => {
  const last = row === data.rows.length - 1;
  if (last && row >= 1 && rowIsEmpty(data.rows[row])) {
    data.rows.pop();
    return 'exit';
  }
  if (last) data.rows.push(emptyRow(columnsOf(data)));
  return { row: row + 1, col };
});

export const rowBelow = tableCommand((data, { row, col }) => {
  data.rows.splice(row + 1, 0, emptyRow(columnsOf(data)));
  return { row: row + 1, col };
});

/** A row above the header becomes the new header; the old one is then the first body row. */
export const rowAbove = tableCommand((data, { row, col }) => {
  data.rows.splice(row, 0, emptyRow(columnsOf(data)));
  return { row, col };
});

export const removeRow = tableCommand((data, { row, col }) => {
  data.rows.splice(row, 1);
  if (data.rows.length === 0) return 'remove';
  return { row: Math.min(row, data.rows.length - 1), col };
});

const swap = <T>(list: T[], a: number, b: number) => {
  [list[a], list[b]] = [list[b], list[a]];
};

export const rowUp = tableCommand((data, { row, col, offset }) => {
  if (row === 0) return { row, col, offset };
  swap(data.rows, row, row - 1);
  return { row: row - 1, col, offset };
});

export const rowDown = tableCommand((data, { row, col, offset }) => {
  if (row + 1 >= data.rows.length) return { row, col, offset };
  swap(data.rows, row, row + 1);
  return { row: row + 1, col, offset };
});

function insertColumn(data: TableData, at: number): void {
  for (const r of data.rows) r.splice(at, 0, '');
  data.aligns.splice(at, 0, null);
}

export const columnRight = tableCommand((data, { row, col }) => {
  insertColumn(data, col + 1);
  return { row, col: col + 1 };
});

export const columnLeft = tableCommand((data, { row, col }) => {
  insertColumn(data, col);
  return { row, col };
});

export const removeColumn = tableCommand((data, { row, col }) => {
  if (columnsOf(data) === 1) return 'remove';
  for (const r of data.rows) r.splice(col, 1);
  data.aligns.splice(col, 1);
  return { row, col: Math.min(col, columnsOf(data) - 1) };
});

function moveColumn(data: TableData, from: number, to: number): void {
  for (const r of data.rows) swap(r, from, to);
  swap(data.aligns, from, to);
}

export const columnMoveLeft = tableCommand((data, { row, col, offset }) => {
  if (col === 0) return { row, col, offset };
  moveColumn(data, col, col - 1);
  return { row, col: col - 1, offset };
});

export const columnMoveRight = tableCommand((data, { row, col, offset }) => {
  if (col + 1 >= columnsOf(data)) return { row, col, offset };
  moveColumn(data, col, col + 1);
  return { row, col: col + 1, offset };
});

/** Lines the table's pipes up, the caret staying in its cell. */
export const alignTable = tableCommand((_data, { row, col, offset }) => ({ row, col, offset }));

const NEW_TABLE: TableData = { indent: '', rows: [emptyRow(3), emptyRow(3)], aligns: [null, null, null] };

/**
 * A table of three columns, a header and one row, on lines of its own below
 * the caret's line (or on it, when it is empty), the caret in its first cell.
 */
export const insertTable: StateCommand = ({ state, dispatch }) => {
  if (state.readOnly) return false;
  const line = state.doc.lineAt(state.selection.main.head);
  const blank = line.text.trim() === '';
  const from = blank ? line.from : line.to;
  const to = line.to;
  const table = formatTable(NEW_TABLE);
  const before = blank ? (line.number > 1 && state.doc.line(line.number - 1).text.trim() !== '' ? '\n' : '') : '\n\n';
  const next = line.number < state.doc.lines ? state.doc.line(line.number + 1) : null;
  const after = next && next.text.trim() !== '' ? '\n' : '';
  const start = from + before.length + table.cellStarts[0][0];
  dispatch(
    state.update({
      changes: { from, to, insert: before + table.text + after },
      selection: { anchor: start },
      scrollIntoView: true,
      userEvent: 'input.table',
    }),
  );
  return true;
};
