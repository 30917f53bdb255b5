// Fuzzy matching for quick open: the query's characters in order anywhere in
// a path, scored so that matches in the file's own name, at the starts of
// words and in unbroken runs come first. Kept cheap: a plain subsequence
// test turns most paths away before any scoring.

export interface FuzzyMatch {
  score: number;
  /** Indices in the text of the characters matched, ascending. */
  positions: number[];
}

const BOUNDARY = new Set(['/', '\\', '_', '-', '.', ' ']);

function isWordStart(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1];
  if (BOUNDARY.has(before)) return true;
  // camelCase: a capital after a small letter.
  const ch = text[i];
  return ch !== ch.toLowerCase() && before === before.toLowerCase() && before !== before.toUpperCase();
}

/** Whether `query` (lower case) is a subsequence of `lower` from `from`. */
function isSubsequence(query: string, lower: string, from: number): boolean {
  let at = from;
  for (let i = 0; i < query.length; i++) {
    at = lower.indexOf(query[i], at);
    if (at < 0) return false;
    at++;
  }
  return true;
}

/** Greedy from `start`: each character at the next word start if one comes before the next plain hit's run breaks. */
function matchFrom(query: string, text: string, lower: string, start: number): FuzzyMatch | null {
  const positions: number[] = [];
  let score = 0;
  let at = start;
  for (let i = 0; i < query.length; i++) {
    const found = lower.indexOf(query[i], at);
    if (found < 0) return null;
    let pick = found;
    // A run goes on where it can; else a word start further on beats a letter mid-word.
    if (!(positions.length > 0 && found === positions[positions.length - 1] + 1) && !isWordStart(text, found)) {
      for (let k = found + 1; k < lower.length; k++) {
        if (lower[k] === query[i] && isWordStart(text, k) && isSubsequence(query.slice(i + 1), lower, k + 1)) {
          pick = k;
          break;
        }
      }
    }
    const previous = positions.length > 0 ? positions[positions.length - 1] : -1;
    if (previous >= 0 && pick === previous + 1) score += 6;
    else if (previous >= 0) score -= Math.min(pick - previous - 1, 8);
    if (isWordStart(text, pick)) score += 4;
    score += 1;
    positions.push(pick);
    at = pick + 1;
  }
  return { score, positions };
}

/**
 * Matches a query (lower case, no blanks) against a path. `nameStart` is the
 * index where the file's name begins; a match inside the name scores higher.
 */
export function fuzzyMatch(query: string, text: string, lower = text.toLowerCase(), nameStart = 0): FuzzyMatch | null {
  if (query === '') return { score: 0, positions: [] };
  if (!isSubsequence(query, lower, 0)) return null;
  let best: FuzzyMatch | null = null;
  if (isSubsequence(query, lower, nameStart)) {
    best = matchFrom(query, text, lower, nameStart);
    if (best) best.score += 12;
  }
  const whole = matchFrom(query, text, lower, 0);
  if (whole && (!best || whole.score > best.score)) best = whole;
  if (!best) return null;
  // A whole name matched from its start, and shorter paths, come first.
  if (best.positions[0] === nameStart) best.score += 4;
  best.score -= text.length / 100;
  return best;
}

/** A query such as `notes.md:42`: what to match, and the line to open at. */
export function splitLineQuery(query: string): { text: string; line: number | null } {
  const m = /^(.*?):(\d+)$/.exec(query.trim());
  if (!m || m[1] === '') return { text: query.trim(), line: null };
  return { text: m[1], line: Number(m[2]) };
}

/** Whether a query reads like a file's name rather than a command's words. */
export function readsLikeFileName(query: string): boolean {
  const q = query.trim();
  return q !== '' && (/[./\\:]/.test(q) || !/\s/.test(q));
}

/**
 * A rough score, an integer from 0 to 60, for choosing which of many paths
 * get the full match: whether the query lies in the name, in one piece, at
 * its start. Null when the query is not a subsequence at all.
 */
export function quickScore(query: string, lower: string, nameStart: number): number | null {
  if (!isSubsequence(query, lower, 0)) return null;
  let score = 10;
  if (isSubsequence(query, lower, nameStart)) {
    score += 20;
    const at = lower.indexOf(query, nameStart);
    if (at >= 0) score += at === nameStart ? 30 : 20;
  } else if (lower.includes(query)) {
    score += 10;
  }
  return Math.max(0, score - Math.min(10, lower.length >> 4));
}
