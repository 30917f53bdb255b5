// The matching lines of an open document's unsaved text, in the same form
// as the host's results for files on disk, so both show alike.
import type { FolderSearchLine, FolderSearchQuery } from '../base/types';

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const CONTEXT = 200;
const LINES_PER_FILE = 1000;

/** The query as one regular expression, or null when it cannot be one. */
export function queryRegExp(query: FolderSearchQuery): RegExp | null {
  if (query.pattern === '') return null;
  let source = query.regex ? query.pattern : escaped(query.pattern);
  if (query.wholeWord) source = `(?<![\\p{L}\\p{N}_])(?:${source})(?![\\p{L}\\p{N}_])`;
  try {
    return new RegExp(source, query.matchCase ? 'gu' : 'giu');
  } catch {
    return null;
  }
}

export function matchLines(text: string, re: RegExp): { lines: FolderSearchLine[]; matches: number } {
  const lines = text.split(/\r\n|\r|\n/);
  const out: FolderSearchLine[] = [];
  let matches = 0;
  lines.forEach((line, i) => {
    const ranges: Array<[number, number]> = [];
    for (const m of line.matchAll(re)) {
      if (m[0].length > 0) ranges.push([m.index, m.index + m[0].length]);
    }
    if (ranges.length === 0) return;
    matches += ranges.length;
    if (out.length >= LINES_PER_FILE) return;
    out.push({
      line: i + 1,
      column: ranges[0][0],
      text: line,
      before: (lines[i - 1] ?? '').slice(0, CONTEXT),
      after: (lines[i + 1] ?? '').slice(0, CONTEXT),
      ranges,
    });
  });
  return { lines: out, matches };
}
