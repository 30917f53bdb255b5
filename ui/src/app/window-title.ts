// The window's title for the active document, as window lists and task
// switchers show it. The desktop host mirrors the page's title onto its window.
import { isReadOnly } from './documents';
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
  // Not while a large file's first screen is in: that lasts until the rest
  // arrives, and the title would change for nothing.
  const readOnly = isReadOnly(doc) || doc.inexact === true || doc.writable === false;
  return `${doc.dirty ? s.titleUnsaved : ''}${doc.name}${readOnly ? s.titleReadOnly : ''}${s.titleSeparator}${s.appTitle}`;
}
