// The line edits of the Edit menu and the palette, in the active editor: the
// reading view is left for the source first, since they change the text.
import { LINE_EDITS, type LineEdit } from '../editor/keymaps';
import type { Workspace } from './workspace';

export function runLineEdit(workspace: Workspace, edit: LineEdit): void {
  if (workspace.effectiveMode() === 'read') workspace.setMode('source');
  const editor = workspace.activeEditor();
  if (!editor || workspace.effectiveMode() === 'read') return;
  LINE_EDITS[edit](editor.view);
  editor.focus();
}
