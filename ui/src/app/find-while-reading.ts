// Find while reading: Ctrl+F in Read goes back to the editor with its search
// panel open, since the search lives in the editor.
import { openFind } from '../editor/search/find';
import type { Reading } from '../read/reading';
import type { Workspace } from './workspace';

/** True for Ctrl+F (Cmd+F on a Mac) without Alt or Shift, in either letter case. */
function isFindKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f';
}

/**
 * The editor's find bar, the caret in its Find field (Replace shows the
 * replace row too); the search lives in the editor, so Read is left for it.
 */
export function openEditorSearch(workspace: Workspace, replace: boolean): void {
  if (workspace.effectiveMode() === 'read') workspace.setMode('source');
  const editor = workspace.activeEditor();
  if (!editor) return;
  editor.focus();
  openFind(editor.view, replace);
}

/** Find while reading: back to the editor, with its search panel open. */
export function installReadFindKey(readView: Reading | null, workspace: Workspace): void {
  if (!readView) return;
  window.addEventListener(
    'keydown',
    (event) => {
      if (workspace.effectiveMode() !== 'read' || !isFindKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
      openEditorSearch(workspace, false);
    },
    true,
  );
}
