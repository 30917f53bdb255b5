// The find bar's count: counted a slice at a time, it finds exactly the
// matches one cursor over the whole text finds, whatever the slice size;
// it stops at the cap; and the texts it shows.

import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { SearchQuery } from '@codemirror/search';
import {
  COUNT_CAP,
  countText,
  createMatchCounter,
  matchIndex,
  regexpProblem,
  type MatchList,
} from '../../../src/editor/search/match-count';

const whole = (query: SearchQuery, state: EditorState) => {
  const out = [];
  const cursor = query.getCursor(state);
  for (let r = cursor.next(); !r.done; r = cursor.next()) out.push({ from: r.value.from, to: r.value.to });
  return out;
};

const countAll = (query: SearchQuery, state: EditorState, slice: number, cap = COUNT_CAP): MatchList => {
  const counter = createMatchCounter(query, state, cap);
  for (let steps = 0; steps < 1e6; steps++) {
    const list = counter.step(slice);
    if (list) return list;
  }
  throw new Error('the count never ended');
};

describe('createMatchCounter', () => {
  const doc = 'cat scatter\ncat\n\nCat catalogue cat\n' + 'x'.repeat(50) + 'cat\nend cat c.t (x) [a|b]\nÉcole école\n';
  const cases: [string, ConstructorParameters<typeof SearchQuery>[0]][] = [
    ['plain text, any case', { search: 'cat' }],
    ['matching case', { search: 'Cat', caseSensitive: true }],
    ['whole words', { search: 'cat', wholeWord: true }],
    ['a line break in the text', { search: 'cat\\n' }],
    ["a regular expression's characters as plain text", { search: 'c.t (x) [a|b]' }],
    ['accented letters in any case', { search: 'ÉCOLE' }],
    ['a regular expression', { search: 'c[a-z]+', regexp: true }],
    ['a regular expression across lines', { search: 'cat\\s+c', regexp: true }],
    ['empty matches at line starts', { search: '^', regexp: true }],
  ];
  it.each(cases)('counts %s the same in slices of any size', (_what, config) => {
    const state = EditorState.create({ doc });
    const query = new SearchQuery(config);
    const expected = whole(query, state);
    expect(expected.length).toBeGreaterThan(0);
    for (const slice of [1, 2, 3, 5, 8, 13, 1000]) {
      expect(countAll(query, state, slice), `slice ${slice}`).toEqual({ ranges: expected, capped: false });
    }
  });

  it('stops at the cap on a large text, and a slice at a time never scans it all at once', () => {
    const state = EditorState.create({ doc: 'ab '.repeat(400_000) });
    const query = new SearchQuery({ search: 'ab' });
    const counter = createMatchCounter(query, state);
    expect(counter.step(1000)).toBeNull();
    const list = countAll(query, state, 1000);
    expect(list.capped).toBe(true);
    expect(list.ranges).toHaveLength(COUNT_CAP);
    expect(countText(list, null)).toBe('1000+ matches');
    expect(countText(list, matchIndex(list, { from: 6, to: 8 }))).toBe('3 of 1000+');
  });

  it('finds nothing for an invalid regular expression, and says what is wrong with it', () => {
    const state = EditorState.create({ doc: 'a (b' });
    expect(countAll(new SearchQuery({ search: '(b', regexp: true }), state, 100).ranges).toEqual([]);
    expect(regexpProblem('(b')).toMatch(/^Not a valid regular expression: \S/);
    expect(regexpProblem('[a-')).toMatch(/^Not a valid regular expression: \S/);
    expect(regexpProblem('\\(b')).toBeNull();
  });
});

describe('countText', () => {
  const list = (n: number, capped = false): MatchList => ({
    ranges: Array.from({ length: n }, (_, i) => ({ from: i * 2, to: i * 2 + 1 })),
    capped,
  });
  it.each([
    [null, null, 'Counting\u2026'],
    [list(0), null, 'No matches'],
    [list(1), null, '1 match'],
    [list(41), null, '41 matches'],
    [list(41), 3, '3 of 41'],
    [list(COUNT_CAP, true), null, '1000+ matches'],
  ] as const)('%#: %j at %s reads %s', (l, current, text) => {
    expect(countText(l, current)).toBe(text);
  });

  it('places the selection among the matches only when it covers one exactly', () => {
    const l = list(5);
    expect(matchIndex(l, { from: 4, to: 5 })).toBe(3);
    expect(matchIndex(l, { from: 4, to: 4 })).toBeNull();
    expect(matchIndex(l, { from: 5, to: 6 })).toBeNull();
  });
});
