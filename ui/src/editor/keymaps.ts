// Key bindings every editor gets. The application keymap (built from the
// command table) is appended later by the workspace, at high precedence.

import type { Command, KeyBinding } from '@codemirror/view';
import {
  copyLineDown,
  copyLineUp,
  defaultKeymap,
  historyKeymap,
  moveLineDown,
  moveLineUp,
  toggleComment,
} from '@codemirror/commands';
import { searchKeymap, selectNextOccurrence } from '@codemirror/search';

// Mod-g belongs to the application's go-to-line command, so the search
// keymap's find-next binding for it goes; F3 and Shift-F3 still find.
const searchWithoutModG: readonly KeyBinding[] = searchKeymap.filter((b) => b.key !== 'Mod-g');

/** The library's keymaps at default precedence. */
export const editorKeymap: readonly KeyBinding[] = [...defaultKeymap, ...historyKeymap, ...searchWithoutModG];

/**
 * Line editing keys, at high precedence so they win over anything at default.
 * Mod-Shift-k is left to the application's Link command, which would never
 * see it here; deleting a line keeps no key of its own.
 */
export const editorPriorityKeymap: readonly KeyBinding[] = [
  { key: 'Mod-/', run: toggleComment },
  { key: 'Alt-ArrowUp', run: moveLineUp },
  { key: 'Alt-ArrowDown', run: moveLineDown },
  { key: 'Shift-Alt-ArrowUp', run: copyLineUp },
  { key: 'Shift-Alt-ArrowDown', run: copyLineDown },
  { key: 'Mod-d', run: selectNextOccurrence, preventDefault: true },
];

/** The line edits that the Edit menu and the palette offer as well. */
export type LineEdit = 'duplicate' | 'up' | 'down';
export const LINE_EDITS: Readonly<Record<LineEdit, Command>> = {
  duplicate: copyLineDown,
  up: moveLineUp,
  down: moveLineDown,
};
