// Table editing against a model of its cells: a real Markdown editor takes
// seeded random runs of keys (Tab, Shift+Tab, Enter through the editor's own
// keymaps), typing, clicks into other cells, pastes of tab-separated rows,
// the row and column commands and undo; after each step the table read back
// from the text has exactly the model's cells, no text outside it changed,
// and a table the caret has left is lined up.

import { describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView, keymap, runScopeHandlers } from '@codemirror/view';
import { history, redo, undo } from '@codemirror/commands';
import { markdown } from '@codemirror/lang-markdown';
import '../support/jsdom-layout';
import { mdExtensions } from '../../src/editor/markdown-setup';
import { indentKeymap } from '../../src/editor/indentation';
import { displayWidth } from '../../src/editor/markdown-table/display-width';
import { formatTable, parseTable, splitRow, type Align } from '../../src/editor/markdown-table/table-model';
import { cellAt, tableAt } from '../../src/editor/markdown-table/table-locate';
import { TABLE_COMMANDS, type TableCommandId } from '../../src/editor/markdown-table/table-commands';
import { tablePaste } from '../../src/editor/markdown-table/table-paste';

function editor(doc: string, anchor: number, readOnly = false): EditorView {
  const state = EditorState.create({
    doc,
    selection: { anchor },
    extensions: [history(), keymap.of(indentKeymap), mdExtensions(markdown()), EditorState.readOnly.of(readOnly)],
  });
  return new EditorView({ state, parent: document.body });
}

function press(view: EditorView, key: string, shiftKey = false): boolean {
  return runScopeHandlers(view, new KeyboardEvent('keydown', { key, shiftKey }), 'editor');
}

describe('display width', () => {
  it.each<[string, number]>([
    ['abc', 3],
    ['中文', 4],
    ['かな', 4],
    ['한국', 4],
    ['e\u0301', 1],
    ['\u0301', 0],
    ['👍', 2],
    ['👍🏽', 2],
    ['👨‍👩‍👧', 2],
    ['🇫🇷', 2],
    ['ｆｕｌｌ', 8],
    ['a\u200bb', 2],
  ])('%j is %i columns', (text, width) => expect(displayWidth(text)).toBe(width));
});

describe('a table lined up', () => {
  it('pads by display width and keeps alignment colons, escaped pipes and indentation', () => {
    const data = parseTable(['  |a|中文|x\\|y|', '  |:-|:-:|-:|', '  |👍|e\u0301|1|', '  |only']);
    expect(data.rows).toEqual([
      ['a', '中文', 'x\\|y'],
      ['👍', 'e\u0301', '1'],
      ['only', '', ''],
    ]);
    expect(data.aligns).toEqual<Align[]>(['left', 'center', 'right']);
    expect(formatTable(data).text.split('\n')).toEqual([
      '  | a    | 中文 | x\\|y |',
      '  | :--- | :--: | ---: |',
      '  | 👍   |  e\u0301   |    1 |',
      '  | only |      |      |',
    ]);
  });

  it.each([
    ['| a | b |', 2],
    ['a | b', 2],
    ['|a|', 1],
    ['| a \\| b |', 1],
    ['| `x` | y |', 2],
  ])('splits %j into %i cells', (line, count) => expect(splitRow(line)).toHaveLength(count));

  it.each([
    ['a table inside a fenced block', '```\n| a | b |\n| - | - |\n| c | d |\n```\n', 14],
    ['a quoted table', '> | a | b |\n> | - | - |\n', 4],
    ['a line with a pipe under a rule', 'x | y\n---\n', 2],
    ['a header without its delimiter', '| a | b |\n| c | d |\n', 2],
  ])('finds no table in %s', (_name, doc, pos) => {
    expect(tableAt(EditorState.create({ doc, extensions: mdExtensions(markdown()) }), pos)).toBeNull();
  });
});

describe('keys outside a table', () => {
  it('leave Tab and Enter to the editor', () => {
    const view = editor('text | pipe\n\nplain', 4);
    expect(press(view, 'Tab')).toBe(true);
    // The editor's own Tab: an indent unit (two spaces here) at the caret.
    expect(view.state.doc.toString()).toBe('text   | pipe\n\nplain');
    view.destroy();
  });

  it('leave a table as it is when the program moves the caret, and line it up when the user does', () => {
    const doc = '| a | bb |\n|-|-|\n| c | d |\n\nafter';
    const view = editor(doc, 2);
    view.dispatch({ selection: { anchor: doc.length } });
    expect(view.state.doc.toString()).toBe(doc);
    view.dispatch({ selection: { anchor: 2 } });
    view.dispatch({ selection: { anchor: doc.length }, userEvent: 'select' });
    expect(view.state.doc.toString()).toBe('| a   | bb  |\n| --- | --- |\n| c   | d   |\n\nafter');
    view.destroy();
  });

  it('change nothing in a read-only table, not even on leaving a cell', () => {
    const doc = '| a | bb |\n|-|-|\n| c | d |';
    const view = editor(doc, 2, true);
    press(view, 'Tab');
    press(view, 'Enter');
    view.dispatch({ selection: { anchor: doc.length - 2 }, userEvent: 'select.pointer' });
    expect(view.state.doc.toString()).toBe(doc);
    expect(TABLE_COMMANDS['table.rowBelow'](view)).toBe(false);
    view.destroy();
  });
});

// Small, fixed pseudo-random numbers, so that a failure repeats.
function random(seed: number): (n: number) => number {
  let s = seed >>> 0;
  return (n) => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}

const TOKENS = ['a', 'word', 'x y', '中文', 'e\u0301', '👍', '\\|', '**b**', '`c`', '1', 'ｆ', '👨‍👩‍👧'];
const PASTED = [...TOKENS, 'p|q', ''];

interface Caret {
  row: number;
  col: number;
  offset: number;
  /** The cell's whole text is selected. */
  whole: boolean;
}

const PREFIX = 'Intro\n\n';
const START = '| h1 | h2 | h3 |\n| :-- | :-: | --: |\n| a | b | c |';

/** The cells and alignments the text should hold, and where the caret should be. */
class Model {
  rows: string[][] = [
    ['h1', 'h2', 'h3'],
    ['a', 'b', 'c'],
  ];
  aligns: Align[] = ['left', 'center', 'right'];
  caret: Caret | null = { row: 1, col: 0, offset: 0, whole: false };
  get columns() {
    return this.aligns.length;
  }
  empty() {
    return Array.from({ length: this.columns }, () => '');
  }
  to(row: number, col: number, whole = true, offset = 0) {
    this.caret = { row, col, offset, whole };
  }
}

type Step = (view: EditorView, model: Model, next: (n: number) => number) => string;

function cellPos(view: EditorView, row: number, col: number, offset: number): number {
  const table = tableAt(view.state, view.state.selection.main.head) ?? findTable(view.state);
  const line = table!.lines[row === 0 ? 0 : row + 1];
  const span = splitRow(line.text)[col];
  return line.from + span.textFrom + offset;
}

function findTable(state: EditorState) {
  const at = state.doc.toString().indexOf('|');
  return at < 0 ? null : tableAt(state, at);
}

const run = (view: EditorView, id: TableCommandId) => expect(TABLE_COMMANDS[id](view)).toBe(true);

const STEPS: Record<string, Step> = {
  tab(view, m) {
    expect(press(view, 'Tab')).toBe(true);
    const { row, col } = m.caret!;
    if (col + 1 < m.columns) m.to(row, col + 1);
    else {
      if (row + 1 >= m.rows.length) m.rows.push(m.empty());
      m.to(row + 1, 0);
    }
    return 'Tab';
  },
  shiftTab(view, m) {
    expect(press(view, 'Tab', true)).toBe(true);
    const { row, col } = m.caret!;
    if (col > 0) m.to(row, col - 1);
    else if (row > 0) m.to(row - 1, m.columns - 1);
    else m.to(0, 0);
    return 'Shift+Tab';
  },
  enter(view, m) {
    expect(press(view, 'Enter')).toBe(true);
    const { row, col } = m.caret!;
    const last = row === m.rows.length - 1;
    if (last && row >= 1 && m.rows[row].every((c) => c === '')) {
      m.rows.pop();
      m.caret = null;
    } else {
      if (last) m.rows.push(m.empty());
      m.to(row + 1, col);
    }
    return 'Enter';
  },
  type(view, m, next) {
    const token = TOKENS[next(TOKENS.length)];
    view.dispatch(view.state.replaceSelection(token));
    const c = m.caret!;
    const cell = m.rows[c.row][c.col];
    m.rows[c.row][c.col] = c.whole ? token : cell.slice(0, c.offset) + token + cell.slice(c.offset);
    m.to(c.row, c.col, false, c.whole ? token.length : c.offset + token.length);
    return `type ${JSON.stringify(token)}`;
  },
  click(view, m, next) {
    const row = next(m.rows.length);
    const col = next(m.columns);
    const offset = next(m.rows[row][col].length + 1);
    view.dispatch({ selection: { anchor: cellPos(view, row, col, offset) }, userEvent: 'select.pointer' });
    m.to(row, col, false, offset);
    return `click ${row},${col},${offset}`;
  },
  paste(view, m, next) {
    const rows = Array.from({ length: 1 + next(3) }, () =>
      Array.from({ length: 1 + next(m.columns + 1) }, () => PASTED[next(PASTED.length)]),
    );
    const text = rows.map((r) => r.join('\t')).join('\n') + (next(2) ? '\n' : '');
    if (!text.includes('\t')) return 'paste (nothing with a tab)';
    const edit = tablePaste(view.state, text);
    expect(edit).not.toBeNull();
    view.dispatch(edit!);
    // Line breaks at the end are no rows.
    const cells = text
      .replace(/\n+$/, '')
      .split('\n')
      .map((l) => l.split('\t').map((c) => c.trim().replace(/(?<!\\)\|/g, '\\|')));
    const widest = Math.max(m.columns, ...cells.map((r) => r.length));
    while (m.columns < widest) {
      m.aligns.push(null);
      for (const r of m.rows) r.push('');
    }
    const fill = (r: string[]) => [...r, ...Array<string>(m.columns - r.length).fill('')];
    const { row } = m.caret!;
    const intoEmpty = m.rows[row].every((c) => c === '');
    const at = intoEmpty ? row : row + 1;
    m.rows.splice(at, intoEmpty ? 1 : 0, ...cells.map(fill));
    const lastCells = cells[cells.length - 1];
    const col = lastCells.length - 1;
    m.to(at + cells.length - 1, col, false, m.rows[at + cells.length - 1][col].length);
    return `paste ${JSON.stringify(text)}`;
  },
  rowBelow(view, m) {
    run(view, 'table.rowBelow');
    const { row, col } = m.caret!;
    m.rows.splice(row + 1, 0, m.empty());
    m.to(row + 1, col);
    return 'row below';
  },
  rowAbove(view, m) {
    run(view, 'table.rowAbove');
    const { row, col } = m.caret!;
    m.rows.splice(row, 0, m.empty());
    m.to(row, col);
    return 'row above';
  },
  rowRemove(view, m) {
    run(view, 'table.rowRemove');
    const { row, col } = m.caret!;
    m.rows.splice(row, 1);
    if (m.rows.length === 0) m.caret = null;
    else m.to(Math.min(row, m.rows.length - 1), col);
    return 'remove row';
  },
  rowUp(view, m) {
    run(view, 'table.rowUp');
    const { row, col, offset } = m.caret!;
    if (row > 0) [m.rows[row], m.rows[row - 1]] = [m.rows[row - 1], m.rows[row]];
    m.to(Math.max(0, row - 1), col, false, m.caret!.whole ? 0 : offset);
    return 'row up';
  },
  columnRight(view, m) {
    run(view, 'table.columnRight');
    const { row, col } = m.caret!;
    for (const r of m.rows) r.splice(col + 1, 0, '');
    m.aligns.splice(col + 1, 0, null);
    m.to(row, col + 1);
    return 'column right';
  },
  columnRemove(view, m) {
    run(view, 'table.columnRemove');
    const { row, col } = m.caret!;
    if (m.columns === 1) {
      m.rows = [];
      m.caret = null;
    } else {
      for (const r of m.rows) r.splice(col, 1);
      m.aligns.splice(col, 1);
      m.to(row, Math.min(col, m.columns - 1));
    }
    return 'remove column';
  },
  columnMoveRight(view, m) {
    run(view, 'table.columnMoveRight');
    const { row, col, offset, whole } = m.caret!;
    if (col + 1 < m.columns) {
      for (const r of [...m.rows, m.aligns]) [r[col], r[col + 1]] = [r[col + 1], r[col]];
    }
    m.to(row, Math.min(col + 1, m.columns - 1), false, whole ? 0 : offset);
    return 'column right';
  },
};

// Moves that put the caret at the start of a selected cell leave it there
// as an offset of 0 once the selection is dropped; the model says the same.
for (const name of ['rowUp', 'columnMoveRight'] as const) {
  const step = STEPS[name];
  STEPS[name] = (view, m, next) => {
    const c = m.caret!;
    if (c.whole) {
      const head = view.state.selection.main.from;
      view.dispatch({ selection: { anchor: head } });
      m.to(c.row, c.col, false, 0);
    }
    return step(view, m, next);
  };
}

const NAMES = Object.keys(STEPS);

function check(view: EditorView, m: Model, trail: string[]): void {
  const doc = view.state.doc.toString();
  const where = `after ${trail.slice(-6).join(' / ')}`;
  expect(doc.startsWith(PREFIX), where).toBe(true);
  if (m.rows.length === 0) {
    expect(doc.includes('|'), where).toBe(false);
    return;
  }
  const table = findTable(view.state);
  expect(table, where).not.toBeNull();
  expect(table!.data.rows, where).toEqual(m.rows);
  expect(table!.data.aligns, where).toEqual(m.aligns);
  expect(doc.slice(table!.to), where).toMatch(/^\n+After$/);
  const { head, anchor } = view.state.selection.main;
  if (!m.caret) {
    expect(head > table!.to, where).toBe(true);
    return;
  }
  const at = cellAt(table!, head);
  expect([at.row, at.col], where).toEqual([m.caret.row, m.caret.col]);
  if (m.caret.whole) {
    expect(view.state.sliceDoc(anchor, head), where).toBe(m.rows[m.caret.row][m.caret.col]);
  } else {
    expect(anchor, where).toBe(head);
    expect(at.offset, where).toBe(m.caret.offset);
  }
}

describe('table edits against a model of the cells', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])(
    'keeps every cell through 250 random steps (seed %i)',
    (seed) => {
      const next = random(seed);
      const view = editor(PREFIX + START + '\n\nAfter', PREFIX.length + START.lastIndexOf('a'));
      const m = new Model();
      const trail: string[] = [];
      for (let step = 0; step < 250; step++) {
        if (m.rows.length === 0) {
          // Everything was removed: a new table starts the run again.
          run(view, 'table.insert');
          m.rows = [m.empty(), m.empty()].map(() => ['', '', '']);
          m.aligns = [null, null, null];
          m.to(0, 0, false, 0);
          trail.push('insert table');
          check(view, m, trail);
          continue;
        }
        const name = m.caret ? NAMES[next(NAMES.length)] : 'click';
        const before = view.state.doc.toString();
        const previous = view.state.sliceDoc(0);
        const leftFrom = m.caret && { row: m.caret.row, col: m.caret.col };
        trail.push(STEPS[name](view, m, next));
        check(view, m, trail);
        const after = view.state.doc.toString();
        // A move into another cell leaves the table lined up.
        const table = findTable(view.state);
        if (table && leftFrom && (!m.caret || m.caret.row !== leftFrom.row || m.caret.col !== leftFrom.col)) {
          expect(view.state.sliceDoc(table.from, table.to), trail.at(-1)).toBe(formatTable(table.data).text);
        }
        // Every edit is one undo step.
        if (after !== before && name !== 'type' && next(4) === 0) {
          const selection = view.state.selection;
          undo(view);
          expect(view.state.doc.toString(), `undo of ${trail.at(-1)}`).toBe(previous);
          redo(view);
          expect(view.state.doc.toString(), `redo of ${trail.at(-1)}`).toBe(after);
          view.dispatch({ selection: EditorSelection.create(selection.ranges, selection.mainIndex) });
        }
      }
      view.destroy();
      // A busy machine takes a while over 250 steps of a real editor.
    },
    60_000,
  );
});
