// Searching within the selection: the ranges selected when the toggle went
// on are kept (and follow the edits) while the panel is open, are shown with
// a faint background, and a query carrying `inScope` as its test finds only
// matches inside them.

import { StateEffect, StateField, type EditorState, type Range } from '@codemirror/state';
import { Decoration, EditorView, type DecorationSet } from '@codemirror/view';
import { searchPanelOpen } from '@codemirror/search';

export const setSearchScope = StateEffect.define<readonly { from: number; to: number }[] | null>();

const scopeMark = Decoration.mark({ class: 'ne-search-scope', inclusive: true });

export const searchScope = StateField.define<DecorationSet | null>({
  create: () => null,
  update(value, tr) {
    let scope = value?.map(tr.changes) ?? null;
    for (const effect of tr.effects) {
      if (!effect.is(setSearchScope)) continue;
      const ranges: Range<Decoration>[] = (effect.value ?? [])
        .filter((r) => r.to > r.from)
        .map((r) => scopeMark.range(r.from, r.to));
      scope = ranges.length > 0 ? Decoration.set(ranges, true) : null;
    }
    // The scope ends with the panel.
    return scope && searchPanelOpen(tr.state) ? scope : null;
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value ?? Decoration.none),
});

/** Whether the search is limited to a scope now. */
export function hasSearchScope(state: EditorState): boolean {
  return state.field(searchScope, false) != null;
}

/**
 * The ranges a search within the selection covers: the selection's
 * non-empty ranges, or the line of the caret when nothing is selected.
 */
export function scopeOfSelection(state: EditorState): { from: number; to: number }[] {
  const ranges = state.selection.ranges.filter((r) => !r.empty).map((r) => ({ from: r.from, to: r.to }));
  if (ranges.length > 0) return ranges;
  const line = state.doc.lineAt(state.selection.main.head);
  return [{ from: line.from, to: line.to }];
}

/** A query's test: the match lies inside the scope (any match while there is none). */
export function inScope(_match: string, state: EditorState, from: number, to: number): boolean {
  const scope = state.field(searchScope, false);
  if (!scope) return true;
  let inside = false;
  scope.between(from, to, (a, b) => {
    if (a <= from && to <= b) {
      inside = true;
      return false;
    }
    return undefined;
  });
  return inside;
}
