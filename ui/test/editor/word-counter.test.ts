// The word count moved along with each edit against a full recount: hand-made
// edits at line and word edges, then long runs of random edits.

import { describe, expect, it } from 'vitest';
import { EditorState, type ChangeSpec } from '@codemirror/state';
import { countWords, countWordsIn, createWordCounter, wordCountDelta } from '../../src/editor/word-counter';

function edit(doc: string, changes: ChangeSpec) {
  const before = EditorState.create({ doc });
  const tr = before.update({ changes });
  return { before: before.doc, after: tr.state.doc, changes: tr.changes };
}

describe('wordCountDelta', () => {
  it.each<[string, string, ChangeSpec]>([
    ['typing inside a word', 'ab cd', { from: 1, insert: 'x' }],
    ['a space splits a word', 'ab cd', { from: 1, insert: ' ' }],
    ['deleting a space joins two words', 'ab cd', { from: 2, to: 3 }],
    ['joining two lines joins their edge words', 'one ab\ncd two', { from: 6, to: 7 }],
    ['joining lines that end and start with white space', 'ab \n cd', { from: 3, to: 4 }],
    ['splitting a line inside a word', 'one abcd two', { from: 6, insert: '\n' }],
    ['a word typed at the start of a line', 'x\nab', { from: 2, insert: 'z' }],
    ['a space typed at the end of a line', 'ab\ncd', { from: 2, insert: ' ' }],
    ['deleting across several lines', 'a b\nc d\ne f\ng', { from: 2, to: 9 }],
    ['pasting several lines', 'ab cd', { from: 3, insert: 'x y\n\nz\nw' }],
    [
      'two changes on one line',
      'ab cd ef',
      [
        { from: 2, to: 3 },
        { from: 5, to: 6 },
      ],
    ],
    [
      'two changes lines apart',
      'a b\nc d\ne f\ng h',
      [
        { from: 1, to: 2 },
        { from: 13, insert: ' ' },
      ],
    ],
    [
      'changes on neighbouring lines',
      'ab\ncd\nef',
      [
        { from: 2, to: 3 },
        { from: 5, insert: 'x' },
      ],
    ],
    ['a change at the very end', 'ab cd', { from: 5, insert: ' e' }],
    ['replacing everything', 'one two\nthree', { from: 0, to: 13, insert: 'four' }],
    ['emptying the document', 'a b c', { from: 0, to: 5 }],
    ['non-breaking and ideographic spaces', 'a\u00a0b\u3000c', { from: 1, to: 2, insert: 'x' }],
  ])('%s', (_name, doc, changes) => {
    const { before, after, changes: set } = edit(doc, changes);
    expect(wordCountDelta(before, after, set)).toBe(countWords(after.toString()) - countWords(doc));
  });
});

describe('countWordsIn', () => {
  it.each(['', 'one', 'ab\ncd', 'ab \n\n cd\t\n', '\n\nx y\n', 'a\u00a0b\r\nc\u3000'])(
    'counts %j as its string does',
    (doc) => {
      expect(countWordsIn(EditorState.create({ doc }).doc)).toBe(countWords(doc));
    },
  );
});

// Small, fixed pseudo-random numbers, so that a failure repeats.
function random(seed: number): (n: number) => number {
  let s = seed >>> 0;
  return (n) => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}

const pieces = ['a', 'b', 'é', 'word', ' ', ' ', '\t', '\n', '\n', '\u00a0', '\u3000'];

function randomText(next: (n: number) => number, max: number): string {
  let s = '';
  for (let i = next(max + 1); i > 0; i--) s += pieces[next(pieces.length)];
  return s;
}

// One random change: an insert, a deletion, a replacement, a line join or
// split, or white space or a word at a line's edge.
function randomChange(doc: string, next: (n: number) => number, from: number, to: number): ChangeSpec {
  const at = from + next(to - from + 1);
  switch (next(6)) {
    case 0:
      return { from: at, insert: randomText(next, 6) };
    case 1:
      return { from: at, to: Math.min(to, at + 1 + next(12)) };
    case 2:
      return { from: at, to: Math.min(to, at + next(8)), insert: randomText(next, 4) };
    case 3: {
      const nl = doc.indexOf('\n', at);
      return nl >= 0 && nl < to ? { from: nl, to: nl + 1 } : { from: at, insert: '\n' };
    }
    case 4: {
      const lineStart = doc.lastIndexOf('\n', at - 1) + 1;
      return { from: Math.max(from, lineStart), insert: [' ', '\n', 'x', '\t'][next(4)] };
    }
    default: {
      let lineEnd = doc.indexOf('\n', at);
      if (lineEnd < 0 || lineEnd > to) lineEnd = to;
      return next(2)
        ? { from: lineEnd, insert: [' ', 'y', '\n '][next(3)] }
        : { from: Math.max(from, lineEnd - 1), to: lineEnd };
    }
  }
}

describe('a word count moved along with the edits', () => {
  it.each([1, 2, 3, 4, 5, 6])('matches a full recount after every one of 300 random edits (seed %i)', (seed) => {
    const next = random(seed);
    let state = EditorState.create({ doc: randomText(next, 200) });
    const counter = createWordCounter();
    counter.wordsFor('doc-1', () => state.doc.toString(), state.doc);
    const notAgain = () => {
      throw new Error('counted the whole text again');
    };
    for (let step = 0; step < 300; step++) {
      const doc = state.doc.toString();
      let changes: ChangeSpec[];
      if (next(3) === 0 && doc.length > 4) {
        // Several changes at once, in separate stretches of the text.
        const cuts = [0, ...Array.from({ length: 1 + next(3) }, () => next(doc.length + 1)), doc.length].sort(
          (a, b) => a - b,
        );
        changes = [];
        for (let i = 0; i + 1 < cuts.length; i += 2) changes.push(randomChange(doc, next, cuts[i], cuts[i + 1]));
      } else {
        changes = [randomChange(doc, next, 0, doc.length)];
      }
      const tr = state.update({ changes });
      const before = state.doc;
      counter.edited('doc-1', before, tr.state.doc, () => wordCountDelta(before, tr.state.doc, tr.changes));
      state = tr.state;
      expect(counter.wordsFor('doc-1', notAgain, state.doc)).toBe(countWords(state.doc.toString()));
    }
  });

  it('keeps a count made of the new text during the edit, and drops one of another text', () => {
    const counter = createWordCounter();
    const a = EditorState.create({ doc: 'one two' }).doc;
    const b = EditorState.create({ doc: 'one two three' }).doc;
    const c = EditorState.create({ doc: 'zero one two' }).doc;
    const never = () => {
      throw new Error('moved a count that it should not');
    };

    // Counted while the edit was being handled, from the new text already.
    counter.wordsFor('doc-1', () => b.toString(), b);
    counter.edited('doc-1', a, b, never);
    expect(counter.wordsFor('doc-1', () => '', b)).toBe(3);

    // The count is of neither text of this edit: it is counted again.
    counter.edited('doc-1', a, c, never);
    expect(counter.wordsFor('doc-1', () => c.toString(), c)).toBe(3);
  });
});
