// A Markdown document's words kept line by line: each line's prose words and
// whether it opens or closes a code fence or front matter. An edit recounts
// only the lines it touched; the total is then a walk over two arrays of
// small numbers, which stays cheap for a document of millions of lines.
// Code fences and front matter are told from those marks, so text inside
// them is never counted however far above the edit they begin.

import type { ChangeDesc, Text } from '@codemirror/state';
import { markdownLineWords } from './prose-words';

const DASHES = 1;
const DOTS = 2;
// A fence line: 16 × the length of its run, 8 when nothing follows the run, 4 for tildes.
const FENCE = 16;
const FENCE_RUN = /^ {0,3}(`{3,}|~{3,})(.*)$/;
// Front matter closes within its first hundred lines.
const FRONT_MATTER_LINES = 100;

function kindOf(line: string): number {
  const c = line.charCodeAt(0);
  if (c !== 96 && c !== 126 && c !== 32 && c !== 45 && c !== 46) return 0;
  if (/^---\s*$/.test(line)) return DASHES;
  if (/^\.\.\.\s*$/.test(line)) return DOTS;
  const fence = FENCE_RUN.exec(line);
  if (!fence) return 0;
  const run = fence[1];
  // A backtick fence's info text holds no backtick.
  if (run[0] === '`' && fence[2].includes('`')) return 0;
  return FENCE * run.length + (fence[2].trim() === '' ? 8 : 0) + (run[0] === '~' ? 4 : 0);
}

/** `list` with `count` items from `start` replaced by `items`; a long paste is not spread into a call. */
function replaced(list: number[], start: number, count: number, items: number[]): number[] {
  if (items.length < 4096) {
    list.splice(start, count, ...items);
    return list;
  }
  return list.slice(0, start).concat(items, list.slice(start + count));
}

export class MarkdownLines {
  private words: number[] = [];
  private kinds: number[] = [];

  constructor(doc: Text) {
    for (const iter = doc.iterLines(); !iter.next().done;) {
      const line = iter.value;
      const kind = kindOf(line);
      this.kinds.push(kind);
      this.words.push(kind >= FENCE ? 0 : markdownLineWords(line));
    }
    if (this.kinds.length === 0) {
      this.kinds.push(0);
      this.words.push(0);
    }
  }

  /** Takes an edit from `before` to `after` in, recounting the lines it touched. */
  apply(before: Text, after: Text, changes: ChangeDesc): void {
    const spans: { a1: number; a2: number; b1: number; b2: number }[] = [];
    changes.iterChangedRanges((fromA, toA, fromB, toB) => {
      const a1 = before.lineAt(fromA).number - 1;
      const a2 = before.lineAt(toA).number - 1;
      const b1 = after.lineAt(fromB).number - 1;
      const b2 = after.lineAt(toB).number - 1;
      const last = spans[spans.length - 1];
      if (last && a1 <= last.a2) {
        last.a2 = Math.max(last.a2, a2);
        last.b2 = Math.max(last.b2, b2);
      } else {
        spans.push({ a1, a2, b1, b2 });
      }
    });
    for (const { a1, a2, b1, b2 } of spans) {
      const kinds: number[] = [];
      const words: number[] = [];
      for (let n = b1; n <= b2; n++) {
        const line = after.line(n + 1).text;
        const kind = kindOf(line);
        kinds.push(kind);
        words.push(kind >= FENCE ? 0 : markdownLineWords(line));
      }
      // The lines before this span are already in the new numbering.
      this.kinds = replaced(this.kinds, b1, a2 - a1 + 1, kinds);
      this.words = replaced(this.words, b1, a2 - a1 + 1, words);
    }
  }

  /**
   * Calls `visit` with each line's number (from 0) and its words, 0 for lines
   * of code or front matter, up to and including line `last`.
   */
  private walk(last: number, visit: (line: number, words: number) => void): void {
    const { kinds, words } = this;
    const end = Math.min(last, kinds.length - 1);
    let i = 0;
    if (kinds[0] === DASHES) {
      let close = 1;
      while (close < Math.min(kinds.length, FRONT_MATTER_LINES) && kinds[close] !== DASHES && kinds[close] !== DOTS)
        close++;
      if (close < Math.min(kinds.length, FRONT_MATTER_LINES)) {
        for (; i <= close && i <= end; i++) visit(i, 0);
      }
    }
    let open = 0;
    for (; i <= end; i++) {
      const kind = kinds[i];
      if (open !== 0) {
        // A closing fence: bare, the same character, a run at least as long.
        if (kind >= FENCE && kind & 8 && (kind & 4) === (open & 4) && kind >> 4 >= open >> 4) open = 0;
        visit(i, 0);
      } else if (kind >= FENCE) {
        open = kind;
        visit(i, 0);
      } else {
        visit(i, words[i]);
      }
    }
  }

  total(): number {
    let sum = 0;
    this.walk(Infinity, (_line, words) => {
      sum += words;
    });
    return sum;
  }

  /** The words of a part of the document: whole lines as counted, the cut lines' parts counted now. */
  countRange(doc: Text, from: number, to: number): number {
    if (from >= to) return 0;
    const first = doc.lineAt(from);
    const last = doc.lineAt(to);
    let sum = 0;
    this.walk(last.number - 1, (line, words) => {
      if (line < first.number - 1) return;
      const whole = line > first.number - 1 && line < last.number - 1;
      if (whole || words === 0) {
        sum += whole ? words : 0;
        return;
      }
      const text = doc.line(line + 1);
      const start = Math.max(text.from, from);
      const end = Math.min(text.to, to);
      sum += start === text.from && end === text.to ? words : markdownLineWords(doc.sliceString(start, end));
    });
    return sum;
  }
}
