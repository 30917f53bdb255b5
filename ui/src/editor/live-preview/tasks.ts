// Ticking a task list item from its checkbox: one ordinary edit of the
// character between the marker's brackets.

import type { ChangeSpec, EditorState } from '@codemirror/state';
import { syntaxTree } from '@codemirror/language';

/** The change that ticks or unticks the task marker at `pos`, or null when there is none. */
export function toggleTaskAt(state: EditorState, pos: number): ChangeSpec | null {
  const at = Math.max(0, Math.min(pos, state.doc.length));
  const line = state.doc.lineAt(at);
  let found: { from: number } | null = null;
  syntaxTree(state).iterate({
    from: line.from,
    to: line.to,
    enter: (node) => {
      if (found) return false;
      if (node.name === 'TaskMarker' && node.from <= at && node.to >= at) {
        found = { from: node.from };
        return false;
      }
      return undefined;
    },
  });
  if (!found) return null;
  const inside = (found as { from: number }).from + 1;
  const mark = state.doc.sliceString(inside, inside + 1);
  return { from: inside, to: inside + 1, insert: mark === 'x' || mark === 'X' ? ' ' : 'x' };
}
