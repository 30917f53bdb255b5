import { describe, expect, it } from 'vitest';
import { fuzzyMatch, readsLikeFileName, splitLineQuery } from '../../src/chrome/fuzzy';

const nameStart = (path: string) => path.lastIndexOf('/') + 1;
const match = (query: string, path: string) => fuzzyMatch(query, path, path.toLowerCase(), nameStart(path));

/** The paths a query keeps, best first. */
const rank = (query: string, paths: string[]) =>
  paths
    .map((path) => ({ path, m: match(query, path) }))
    .filter((r) => r.m !== null)
    .sort((a, b) => b.m!.score - a.m!.score)
    .map((r) => r.path);

describe('fuzzy matching', () => {
  it.each([
    // query, path, matched characters (as text) or null
    ['rdm', 'README.md', 'R|DM'],
    ['readme', 'docs/README.md', 'README'],
    ['instnot', 'docs/guide/installation-notes.txt', 'inst|not'],
    ['mc', 'src/main.c', 'm|c'],
    ['ab', 'x/ba', null],
    ['xyz', 'src/main.c', null],
    ['', 'anything', ''],
  ])('%s in %s', (query, path, marked) => {
    const m = match(query, path);
    if (marked === null) return expect(m).toBeNull();
    expect(m).not.toBeNull();
    // Runs of neighbouring positions joined, runs separated by "|".
    let text = '';
    m!.positions.forEach((p, i) => {
      if (i > 0 && p !== m!.positions[i - 1] + 1) text += '|';
      text += path[p];
    });
    expect(text).toBe(marked);
  });

  it('ranks the name over the folders, word starts and runs over scattered letters, shorter paths first', () => {
    expect(rank('main', ['main/other.txt', 'src/main.c', 'lib/domain.ts'])).toEqual([
      'src/main.c',
      'lib/domain.ts',
      'main/other.txt',
    ]);
    expect(rank('fb', ['foo_bar.c', 'fxxxxb.c'])).toEqual(['foo_bar.c', 'fxxxxb.c']);
    expect(rank('note', ['a/b/c/d/note.md', 'note.md'])).toEqual(['note.md', 'a/b/c/d/note.md']);
  });

  it.each([
    ['notes.md:42', 'notes.md', 42],
    ['  plan:7 ', 'plan', 7],
    ['plan:', 'plan:', null],
    [':12', ':12', null],
    ['a:b:3', 'a:b', 3],
  ])('splits %j into the name and its line', (query, text, line) => {
    expect(splitLineQuery(query)).toEqual({ text, line });
  });

  it.each([
    ['notes.md', true],
    ['src/ma', true],
    ['readme', true],
    ['toggle word wrap', false],
    ['', false],
  ])('%j reads like a file name: %s', (query, expected) => {
    expect(readsLikeFileName(query)).toBe(expected);
  });
});
