// Word counts per document for the status bar. In a code or plain text
// document a count is a number of maximal runs of non-white-space
// characters; in Markdown it is the prose's words (see word-count/). It is
// counted once and then moved along with each edit, so typing in a large
// document never counts it whole again.

import { Text, type ChangeDesc } from '@codemirror/state';
import { MarkdownLines } from './word-count/markdown-lines';

export interface WordCounter {
  /**
   * The cached count, or the count of `text()`, cached. `version` names the
   * text counted (the editor's document), so that `edited` can tell which
   * text a cached count belongs to. An editor's document is counted line by
   * line, without joining it into one string first.
   */
  wordsFor(docId: string, text: () => string | Text, version?: object, markdown?: boolean): number;
  /**
   * An edit took the document from the text `before` to `after`: a count of
   * `before` moves by `delta()`, a count of `after` stays, any other count is
   * dropped (it is counted again when next asked for).
   */
  edited(docId: string, before: object, after: object, delta: () => number, changes?: ChangeDesc): void;
  /**
   * The words of parts of a document counted by `wordsFor` for the same
   * text (its lines' counts are used), or of any text when not.
   */
  selectionWords(docId: string, doc: Text, ranges: readonly { from: number; to: number }[], markdown?: boolean): number;
  /** Words added since the document was first counted in this session (none taken off below 0). */
  sessionWords(docId: string): number;
  forget(docId: string): void;
}

// The same characters as the \s class of JavaScript regular expressions.
function isSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// A plain loop: documents reach 50 MB, where a regular expression's match
// array would cost more than the count itself.
export function countWords(text: string): number {
  let count = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    if (isSpace(text.charCodeAt(i))) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      count++;
    }
  }
  return count;
}

/** The words of an editor's document, line by line: no word runs across a line break. */
export function countWordsIn(doc: Text): number {
  let count = 0;
  for (const iter = doc.iterLines(); !iter.next().done;) count += countWords(iter.value);
  return count;
}

// Whole lines of the old document and the lines that took their place.
interface LineSpan {
  fromA: number;
  toA: number;
  fromB: number;
  toB: number;
}

/**
 * How an edit changes the number of words. A line break is white space, so no
 * word runs across one: only the lines an edit touched can hold other words,
 * and those lines are counted before and after. Changes that share a line are
 * taken together; lines between separate changes are not read.
 */
export function wordCountDelta(before: Text, after: Text, changes: ChangeDesc): number {
  let delta = 0;
  let span = null as LineSpan | null;
  const close = (s: LineSpan) => {
    delta += countWords(after.sliceString(s.fromB, s.toB)) - countWords(before.sliceString(s.fromA, s.toA));
  };
  changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    const lineFromA = before.lineAt(fromA).from;
    const lineToA = before.lineAt(toA).to;
    const lineToB = after.lineAt(toB).to;
    // The text between two changes is the same in both documents, so the
    // lines around it are shared in both or in neither.
    if (span && lineFromA <= span.toA) {
      span.toA = lineToA;
      span.toB = lineToB;
      return;
    }
    if (span) close(span);
    span = { fromA: lineFromA, toA: lineToA, fromB: after.lineAt(fromB).from, toB: lineToB };
  });
  if (span) close(span);
  return delta;
}

interface Entry {
  words: number;
  version: object | undefined;
  /** The lines' counts of a Markdown text. */
  lines: MarkdownLines | null;
}

// A document of the editor, told by its shape: a second copy of the library
// (as a benchmark may load) has a Text class of its own.
const isText = (value: object): value is Text => typeof (value as Partial<Text>).lineAt === 'function';

const asText = (text: string | Text): Text => (typeof text === 'string' ? Text.of(text.split('\n')) : text);

export function createWordCounter(): WordCounter {
  const counts = new Map<string, Entry>();
  const sessionStart = new Map<string, number>();
  return {
    wordsFor(docId, text, version, markdown = false) {
      let entry = counts.get(docId);
      if (entry !== undefined && (entry.lines !== null) !== markdown) entry = undefined;
      if (entry === undefined) {
        const counted = text();
        if (markdown) {
          const lines = new MarkdownLines(asText(counted));
          entry = { words: lines.total(), version, lines };
        } else {
          const words = typeof counted === 'string' ? countWords(counted) : countWordsIn(counted);
          entry = { words, version, lines: null };
        }
        counts.set(docId, entry);
        if (!sessionStart.has(docId)) sessionStart.set(docId, entry.words);
      }
      return entry.words;
    },
    edited(docId, before, after, delta, changes) {
      const entry = counts.get(docId);
      if (entry === undefined || entry.version === after) return;
      if (entry.version !== before) {
        counts.delete(docId);
      } else if (entry.lines) {
        if (!changes || !isText(before) || !isText(after)) {
          counts.delete(docId);
          return;
        }
        entry.lines.apply(before, after, changes);
        entry.words = entry.lines.total();
        entry.version = after;
      } else {
        entry.words += delta();
        entry.version = after;
      }
    },
    selectionWords(docId, doc, ranges, markdown = false) {
      const entry = counts.get(docId);
      const lines = markdown && entry?.version === doc ? entry.lines : markdown ? new MarkdownLines(doc) : null;
      let sum = 0;
      for (const { from, to } of ranges) {
        if (from >= to) continue;
        sum += lines ? lines.countRange(doc, from, to) : countWords(doc.sliceString(from, to));
      }
      return sum;
    },
    sessionWords(docId) {
      const entry = counts.get(docId);
      const start = sessionStart.get(docId);
      return entry === undefined || start === undefined ? 0 : Math.max(0, entry.words - start);
    },
    forget(docId) {
      counts.delete(docId);
    },
  };
}
