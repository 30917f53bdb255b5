// Links between notes: a click in Read (or Ctrl+click in Live) on a link to
// another file (relative to the note's folder) opens it in a tab, at the
// heading the link names; a link to nothing says so. Web and mail links go on
// to the system.

import { linkTarget } from '../base/addresses';
import { folderOf } from '../base/names';
import { strings } from '../base/strings';

/** A path with `.` and `..` steps taken, `/`-separated. */
export function normalPath(path: string): string {
  const absolute = path.startsWith('/');
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (out.length > 0 && out[out.length - 1] !== '..') out.pop();
      else if (!absolute) out.push('..');
    } else out.push(part);
  }
  return (absolute ? '/' : '') + out.join('/');
}

/** GitHub's form of a heading as an anchor: lower case, words joined by hyphens, punctuation dropped. */
export function headingSlug(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s_-]/gu, '')
    .replace(/\s/g, '-');
}

/** The line (from 1) of the heading a link names, by its anchor form or its words; null when none. */
export function headingLine(text: string, heading: string): number | null {
  const wanted = heading.trim().toLowerCase();
  const slug = headingSlug(heading);
  const lines = text.split('\n');
  let fence: string | null = null;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const fenceMark = /^\s{0,3}(`{3,}|~{3,})/.exec(line);
    if (fenceMark) {
      if (fence === null) fence = fenceMark[1][0];
      else if (fenceMark[1][0] === fence) fence = null;
      continue;
    }
    if (fence !== null) continue;
    const m = /^\s{0,3}#{1,6}\s+(.*?)(?:\s+#+)?\s*$/.exec(line);
    if (!m) continue;
    const words = m[1];
    if (headingSlug(words) === slug || words.trim().toLowerCase() === wanted) return i + 1;
  }
  return null;
}

export interface NoteLinkOptions {
  activePath(): string | null;
  exists(path: string): Promise<boolean>;
  /** Opens a file and resolves with its text once it is the active document. */
  open(path: string): Promise<string | null>;
  goToLine(line: number): void;
  openExternal(url: string): Promise<void>;
}

/** Follows a link of the active document; rejects with the text to show when it leads nowhere. */
export function createNoteLinks(options: NoteLinkOptions): (url: string) => Promise<void> {
  return async (url) => {
    const target = linkTarget(url);
    if (target?.kind !== 'file') return options.openExternal(url);
    // Only a path relative to the note's folder leads to another note; a
    // rooted one ("/etc/passwd") is no link between notes and does nothing.
    const base = folderOf(options.activePath());
    if (target.path.startsWith('/') || /^[a-z]:[\\/]/i.test(target.path)) return;
    if (base === null) throw new Error(strings.folders.missingLink(target.path));
    const path = normalPath(`${base}/${target.path}`);
    if (!(await options.exists(path))) throw new Error(strings.folders.missingLink(path));
    const text = await options.open(path);
    if (target.heading === null || text === null) return;
    const line = headingLine(text, target.heading);
    if (line !== null) options.goToLine(line);
  };
}
