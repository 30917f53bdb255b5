import { describe, expect, it } from 'vitest';
import { matchLines, queryRegExp } from '../../src/app/folder-search-match';
import type { FolderSearchQuery } from '../../src/base/types';

// Unsaved text is matched on the page: the same query forms as the host's,
// with ranges in the line's UTF-16 units.
const q = (pattern: string, more: Partial<FolderSearchQuery> = {}): FolderSearchQuery => ({
  pattern,
  regex: false,
  matchCase: false,
  wholeWord: false,
  include: [],
  exclude: [],
  ...more,
});

const line = '😀 Foo foo food Foo.bar';

describe('matching unsaved text', () => {
  it.each([
    [
      'ignoring case',
      q('foo'),
      [
        [3, 6],
        [7, 10],
        [11, 14],
        [16, 19],
      ],
    ],
    [
      'with case',
      q('Foo', { matchCase: true }),
      [
        [3, 6],
        [16, 19],
      ],
    ],
    [
      'whole word',
      q('foo', { wholeWord: true }),
      [
        [3, 6],
        [7, 10],
        [16, 19],
      ],
    ],
    ['a literal dot', q('o.b'), [[18, 21]]],
    ['literal text is not a pattern', q('fo+'), []],
    [
      'regex',
      q('fo+d?\\b', { regex: true }),
      [
        [3, 6],
        [7, 10],
        [11, 15],
        [16, 19],
      ],
    ],
    ['empty matches are no hits', q('x*', { regex: true }), []],
  ])('%s', (_name, query, ranges) => {
    const re = queryRegExp(query);
    expect(re).not.toBeNull();
    const found = matchLines(`before\n${line}\r\nafter`, re as RegExp);
    expect(found.matches).toBe(ranges.length);
    expect(found.lines.map((l) => l.ranges)).toEqual(ranges.length ? [ranges] : []);
    if (ranges.length)
      expect(found.lines[0]).toMatchObject({ line: 2, column: ranges[0][0], before: 'before', after: 'after' });
  });

  it('has no expression for an empty or invalid query', () => {
    expect(queryRegExp(q(''))).toBeNull();
    expect(queryRegExp(q('(', { regex: true }))).toBeNull();
  });
});
