// Markdown formatting: eight pure transforms from (text, selection) to one
// edit, and the one road by which an edit reaches an editor. The commands
// that run them from the keyboard live in the command table.

import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { strings } from '../base/strings';
import { TABLE_COMMANDS, isTableCommand, type TableCommandId } from './markdown-table/table-commands';

export interface FormatEdit {
  from: number;
  to: number;
  insert: string;
  /** Where the cursor goes, counted from `from`. */
  cursorOffset: number;
}

export interface FormatTransform {
  id: string;
  /** Text of its formatting-bar button. */
  glyph: string;
  /** Accessible label, button title and command title. */
  label: string;
  apply(text: string, range: { from: number; to: number }): FormatEdit;
}

type Range = { from: number; to: number };

/**
 * Toggles a marker around the selection: markers just outside it or at both
 * of its ends are removed, otherwise the selection is wrapped. Characters
 * only: italic on "word" inside "**word**" finds "*" on both sides.
 */
export function wrapSelection(text: string, { from, to }: Range, marker: string): FormatEdit {
  const m = marker.length;
  const selected = text.slice(from, to);
  if (from >= m && text.slice(from - m, from) === marker && text.slice(to, to + m) === marker) {
    return { from: from - m, to: to + m, insert: selected, cursorOffset: selected.length };
  }
  if (selected.length >= 2 * m && selected.startsWith(marker) && selected.endsWith(marker)) {
    const inner = selected.slice(m, selected.length - m);
    return { from, to, insert: inner, cursorOffset: inner.length };
  }
  return { from, to, insert: marker + selected + marker, cursorOffset: m + selected.length };
}

/** The whole lines the range touches; a range ending at a line's start takes that line too. */
export function lineRangeOf(text: string, { from, to }: Range): Range {
  const start = from === 0 ? 0 : text.lastIndexOf('\n', from - 1) + 1;
  const brk = text.indexOf('\n', to);
  return { from: start, to: brk < 0 ? text.length : brk };
}

/** Adds a line prefix to every line of the selection, or removes it when every line has it. */
export function togglePrefix(text: string, range: Range, prefix: string): FormatEdit {
  const lines = lineRangeOf(text, range);
  const parts = text.slice(lines.from, lines.to).split('\n');
  const remove = parts.every((line) => line.startsWith(prefix));
  const insert = parts
    .map((line) => (remove ? line.slice(prefix.length) : line.startsWith(prefix) ? line : prefix + line))
    .join('\n');
  const cursorOffset = Math.min(range.from - lines.from + prefix.length, insert.length);
  return { from: lines.from, to: lines.to, insert, cursorOffset };
}

/** Replaces the selection S by `before` S `after`, the cursor just before `after`. */
const surround =
  (before: string, after: string) =>
  (text: string, { from, to }: Range): FormatEdit => {
    const selected = text.slice(from, to);
    return {
      from,
      to,
      insert: before + selected + after,
      cursorOffset: before.length + selected.length + after.length - 1,
    };
  };

const labels = strings.editor.formatLabels;

/** In the formatting bar's order. */
export const formatTransforms: readonly FormatTransform[] = [
  { id: 'bold', glyph: 'B', label: labels.bold, apply: (t, r) => wrapSelection(t, r, '**') },
  { id: 'italic', glyph: 'I', label: labels.italic, apply: (t, r) => wrapSelection(t, r, '*') },
  { id: 'strike', glyph: 'S', label: labels.strike, apply: (t, r) => wrapSelection(t, r, '~~') },
  { id: 'code', glyph: '<>', label: labels.code, apply: (t, r) => wrapSelection(t, r, '`') },
  { id: 'link', glyph: 'link', label: labels.link, apply: surround('[', ']()') },
  { id: 'image', glyph: 'image', label: labels.image, apply: surround('![', ']()') },
  { id: 'list', glyph: 'list', label: labels.list, apply: (t, r) => togglePrefix(t, r, '- ') },
  { id: 'task', glyph: 'task', label: labels.task, apply: (t, r) => togglePrefix(t, r, '- [ ] ') },
];

export const formatTransformById = (id: string): FormatTransform | undefined =>
  formatTransforms.find((t) => t.id === id);

/**
 * Applies a transform to the editor's main selection as one undoable step,
 * leaving a single cursor; other selection ranges are dropped.
 */
export function applyTransform(view: EditorView | null | undefined, transform: FormatTransform): void {
  // A read-only editor refuses typing; it refuses formatting just the same.
  if (!view || view.state.readOnly) return;
  const { from, to } = view.state.selection.main;
  const edit = transform.apply(view.state.doc.toString(), { from, to });
  view.dispatch({
    changes: { from: edit.from, to: edit.to, insert: edit.insert },
    selection: EditorSelection.single(edit.from + edit.cursorOffset),
    scrollIntoView: true,
    userEvent: 'input.format',
  });
  view.focus();
}

export type FormatMode = 'source' | 'live' | 'read';

/** What running a transform by its id needs from the workspace. */
export interface FormatRunner {
  effectiveMode(): FormatMode;
  /** Asks for a mode; the workspace may refuse it with its own toast. */
  setMode(mode: FormatMode): void;
  activeView(): EditorView | null;
  /** Tells the user why a command did nothing. */
  toast?(text: string): void;
}

/**
 * Runs a transform by its id; the reading view is left for Live first, and
 * when Live is refused nothing happens.
 */
export function format(runner: FormatRunner, id: string): void {
  const transform = formatTransformById(id);
  if (!transform && !isTableCommand(id)) return;
  if (runner.effectiveMode() === 'read') {
    runner.setMode('live');
    if (runner.effectiveMode() !== 'live') return;
  }
  if (transform) applyTransform(runner.activeView(), transform);
  else runTableCommand(runner, id as TableCommandId);
}

/** A table command on the active editor; outside a table it says so. */
function runTableCommand(runner: FormatRunner, id: TableCommandId): void {
  const view = runner.activeView();
  if (!view || view.state.readOnly) return;
  if (!TABLE_COMMANDS[id](view)) runner.toast?.(strings.commands.notInTable);
  view.focus();
}
