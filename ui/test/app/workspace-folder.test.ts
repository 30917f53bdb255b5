import { describe, expect, it } from 'vitest';
import { folderOf } from '../../src/app/workspace';

describe('folderOf', () => {
  it.each([
    [null, null],
    ['', null],
    ['notes.md', null],
    ['/notes.md', '/'],
    ['/home/ann/notes.md', '/home/ann'],
    ['/home/ann/', '/home/ann'],
    ['C:\\Users\\ann\\notes.md', 'C:\\Users\\ann'],
    ['\\notes.md', '/'],
    ['docs/a\\b.md', 'docs/a'],
    ['docs\\a/b.md', 'docs\\a'],
  ])('%j → %j', (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });
});
