// The file types a document is exported to: each one's extension and the
// name the save dialog's filter shows.
import { strings } from './strings';
import type { SaveKind } from './types';

export const EXPORT_EXTENSIONS: Readonly<Record<Exclude<SaveKind, 'text'>, string>> = {
  pdf: 'pdf',
  html: 'html',
  docx: 'docx',
  odt: 'odt',
  epub: 'epub',
  latex: 'tex',
};

/** The save dialog's one filter for an export. */
export function exportFilter(kind: Exclude<SaveKind, 'text'>): { name: string; extensions: string[] } {
  return { name: strings.app.exportFiles[kind], extensions: [EXPORT_EXTENSIONS[kind]] };
}
