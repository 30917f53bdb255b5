// The editor's search: the library's search state and commands with our own
// find bar at the top, and the scope of a search within the selection.

import type { Extension } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { openSearchPanel, search } from '@codemirror/search';
import { createFindPanel, findPanelOf } from './find-panel';
import { searchScope } from './search-scope';

export const findExtensions: readonly Extension[] = [search({ top: true, createPanel: createFindPanel }), searchScope];

/**
 * Opens the find bar, or goes back to it, with the caret in the Find field
 * (filled with a short selection, as the library does); Replace also shows
 * the replace row.
 */
export function openFind(view: EditorView, replace: boolean): void {
  openSearchPanel(view);
  const panel = findPanelOf(view);
  if (!panel) return;
  if (replace) panel.showReplace(true);
  panel.searchField.focus();
  panel.searchField.select();
}
