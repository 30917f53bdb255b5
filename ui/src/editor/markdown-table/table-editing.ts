// Table editing in a Markdown editor: Tab, Shift+Tab and Enter move between
// cells, the pipes line up again when the caret leaves a cell, and
// tab-separated text pasted becomes rows. Outside a table every key does
// what it does elsewhere.

import { EditorSelection, EditorState, Prec, Transaction, type Extension } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { formatTable } from './table-model';
import { cellAt, tableAt } from './table-locate';
import { cellBelow, nextCell, previousCell } from './table-edit';
import { tablePaste } from './table-paste';

/**
 * A caret or selection that leaves a cell takes the table's pipes along:
 * the move is given the realigned table as well, every end of the selection
 * kept in its cell, in one step.
 */
const realignOnLeave = EditorState.transactionFilter.of((tr) => {
  // Only the user's own moves (keys, pointer, search): a file whose caret the
  // program puts somewhere (a session coming back, go to line) stays as it is.
  if (tr.docChanged || !tr.selection || !tr.isUserEvent('select')) return tr;
  const start = tr.startState;
  if (start.readOnly) return tr;
  const oldHead = start.selection.main.head;
  const table = tableAt(start, oldHead);
  if (!table) return tr;
  const from = cellAt(table, oldHead);
  const head = tr.selection.main.head;
  if (head >= table.from && head <= table.to) {
    const to = cellAt(table, head);
    if (to.row === from.row && to.col === from.col) return tr;
  }
  const formatted = formatTable(table.data);
  const current = start.sliceDoc(table.from, table.to);
  if (formatted.text === current) return tr;
  const delta = formatted.text.length - current.length;
  const map = (pos: number): number => {
    if (pos < table.from) return pos;
    if (pos > table.to) return pos + delta;
    const cell = cellAt(table, pos);
    const length = table.data.rows[cell.row][cell.col].length;
    return table.from + formatted.cellStarts[cell.row][cell.col] + Math.min(cell.offset, length);
  };
  const selection = EditorSelection.create(
    tr.selection.ranges.map((r) => EditorSelection.range(map(r.anchor), map(r.head))),
    tr.selection.mainIndex,
  );
  return {
    changes: { from: table.from, to: table.to, insert: formatted.text },
    selection,
    effects: tr.effects,
    scrollIntoView: tr.scrollIntoView,
    annotations: [Transaction.userEvent.of(tr.annotation(Transaction.userEvent)!)],
  };
});

const pasteRows = EditorView.domEventHandlers({
  paste(event, view) {
    const text = event.clipboardData?.getData('text/plain');
    if (!text) return false;
    const edit = tablePaste(view.state, text);
    if (!edit) return false;
    event.preventDefault();
    view.dispatch(edit);
    return true;
  },
});

export function tableEditing(): Extension {
  return [
    // Ahead of the Markdown keymap's Enter and the editor's Tab; both still
    // act outside tables, where these decline.
    Prec.highest(
      keymap.of([
        { key: 'Tab', run: nextCell, shift: previousCell },
        { key: 'Enter', run: cellBelow },
      ]),
    ),
    realignOnLeave,
    Prec.high(pasteRows),
  ];
}
