// The window's title for the active document, as window lists and task
// switchers show it. The desktop host mirrors the page's title onto its window.
import { isLocked } from './documents';
import { strings } from '../base/strings';
import type { DocumentRecord } from '../base/types';

/**
 * "name — Tolvane", with "• " before the name while it has unsaved changes and
 * " [Read Only]" after it when it cannot be saved in place; "Tolvane" alone
 * without a document.
 */
export function windowTitle(doc: DocumentRecord | null | undefined): string {
  const s = strings.workspace;
  if (!doc) return s.appTitle;
  const readOnly = isLocked(doc) || doc.writable === false;
  return `${doc.dirty ? s.titleUnsaved : ''}${doc.name}${readOnly ? s.titleReadOnly : ''}${s.titleSeparator}${s.appTitle}`;
}
