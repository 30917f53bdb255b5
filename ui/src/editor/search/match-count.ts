// Counting the matches of a search query, a slice of the document at a time,
// so that a query on a huge document never holds up typing: the panel counts
// one slice at once and the rest in later turns of the event loop, and stops
// at COUNT_CAP matches.

import type { EditorState } from '@codemirror/state';
import { SearchQuery } from '@codemirror/search';
import { strings } from '../../base/strings';

export const COUNT_CAP = 1000;

/** Characters scanned in one turn: a few milliseconds of searching. */
export const COUNT_SLICE = 1 << 21;

// A match that starts in one slice may end in the next; the cursor of a
// slice reads this far beyond its end to see it whole.
const OVERLAP = 10_000;

export interface MatchRange {
  from: number;
  to: number;
}

export interface MatchList {
  /** The matches in document order, at most the cap. */
  ranges: readonly MatchRange[];
  /** More matches than the cap. */
  capped: boolean;
}

export interface MatchCounter {
  /** Scans about `chars` more characters; the list once the whole document is done, else null. */
  step(chars?: number): MatchList | null;
}

/**
 * The same search as a regular expression: the library's plain-text cursor
 * compares a character at a time and is some forty times slower on a large
 * text than the engine's own matching, which finds the same ranges.
 */
function asRegExp(query: SearchQuery): SearchQuery {
  if (query.regexp || !query.valid) return query;
  // \n, \r, \t and \\ stand for their characters in a plain query, as the library reads it.
  const text = query.literal
    ? query.search
    : query.search.replace(/\\([nrt\\])/g, (_, ch: string) =>
        ch === 'n' ? '\n' : ch === 'r' ? '\r' : ch === 't' ? '\t' : '\\',
      );
  return new SearchQuery({
    search: text.replace(/[\\^$.*+?()[\]{}|/]/g, '\\$&'),
    regexp: true,
    caseSensitive: query.caseSensitive,
    wholeWord: query.wholeWord,
    test: query.test,
  });
}

export function createMatchCounter(given: SearchQuery, state: EditorState, cap = COUNT_CAP): MatchCounter {
  const query = asRegExp(given);
  const length = state.doc.length;
  const ranges: MatchRange[] = [];
  let capped = false;
  let pos = 0;
  let done = !query.valid;
  return {
    step(chars = COUNT_SLICE) {
      let left = Math.max(1, chars);
      while (!done && left > 0) {
        const end = Math.min(length, pos + left);
        const cursor = query.getCursor(state, pos, Math.min(length, end + OVERLAP));
        // Matches starting up to `end` belong to this slice; the next one
        // starts after them, so none is counted twice.
        let next = end + 1;
        for (let r = cursor.next(); !r.done; r = cursor.next()) {
          const { from, to } = r.value;
          if (from > end) break;
          if (ranges.length === cap) {
            capped = true;
            done = true;
            break;
          }
          ranges.push({ from, to });
          next = Math.max(next, to);
        }
        left -= end + 1 - pos;
        pos = next;
        if (pos > length) done = true;
      }
      return done ? { ranges, capped } : null;
    },
  };
}

/** The 1-based place of the match a selection covers exactly, or null. */
export function matchIndex(list: MatchList, selection: MatchRange): number | null {
  const { ranges } = list;
  let lo = 0;
  let hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const r = ranges[mid];
    if (r.from < selection.from) lo = mid + 1;
    else if (r.from > selection.from) hi = mid - 1;
    else return r.to === selection.to ? mid + 1 : null;
  }
  return null;
}

/** "3 of 41", "41 matches", "1000+ matches", "No matches"; "Counting…" while not done. */
export function countText(list: MatchList | null, current: number | null, cap = COUNT_CAP): string {
  const t = strings.editor.find;
  if (!list) return t.counting;
  const total = list.capped ? `${cap}+` : String(list.ranges.length);
  if (current !== null) return t.position(current, total);
  if (list.ranges.length === 0) return t.noMatches;
  return list.ranges.length === 1 && !list.capped ? t.oneMatch : t.matches(total);
}

/** What is wrong with a regular expression, in the engine's words, or null when it is valid. */
export function regexpProblem(source: string): string | null {
  try {
    new RegExp(source, 'gmu');
    return null;
  } catch (err) {
    const message = err instanceof Error ? err.message : String(err);
    // "Invalid regular expression: /(/gmu: Unterminated group" (V8) or
    // "Invalid regular expression: missing )" (WebKit): the last part says it.
    const detail = message.replace(/^Invalid regular expression:\s*(\/.*\/[a-z]*:\s*)?/is, '').trim();
    return strings.editor.find.badRegexp(detail || message);
  }
}
