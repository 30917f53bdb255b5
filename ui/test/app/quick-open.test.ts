import { describe, expect, it } from 'vitest';
import { createQuickOpen, parseOpenAt } from '../../src/app/quick-open';
import type { FolderAccess } from '../../src/base/types';

// The host's walk, answered from a list: the one part of quick open that is
// not the page's.
function folderWith(files: string[]): FolderAccess {
  return { files: async () => ({ files, truncated: false }) } as unknown as FolderAccess;
}

const commands = [
  { id: 'view.wrap', title: 'Toggle Word Wrap' },
  { id: 'file.saveAs', title: 'Save As...' },
];

async function quickOpen() {
  const q = createQuickOpen({
    folders: folderWith(['src/main.c', 'docs/word-list.txt', 'notes/wrap-up.md', 'build.sh']),
    root: () => '/p',
    commands: () => commands,
    tabs: () => [
      { id: 'doc-1', path: '/elsewhere/wrapper.py', name: 'wrapper.py' },
      { id: 'doc-2', path: null, name: 'Untitled' },
    ],
    recentFiles: () => ['/p/notes/wrap-up.md', '/old/recent.txt'],
    toast: () => {},
  });
  await q.ready();
  return q;
}

const ids = (entries: { id: string }[]) => entries.map((e) => e.id);

describe('quick open', () => {
  it.each([
    // query, the ids listed, in order
    [
      '',
      [
        'view.wrap',
        'file.saveAs',
        'tab.select:doc-1',
        'tab.select:doc-2',
        'file.openAt::/p/notes/wrap-up.md',
        'file.openAt::/old/recent.txt',
      ],
    ],
    ['>wrap', ['view.wrap']],
    // Files first for a name; the most recent of two equal names first.
    ['wrap', ['file.openAt::/p/notes/wrap-up.md', 'tab.select:doc-1', 'view.wrap']],
    // Commands first for words.
    ['save as', ['file.saveAs']],
    ['word list', ['file.openAt::/p/docs/word-list.txt']],
    ['main.c:12', ['file.openAt:12:/p/src/main.c']],
    ['untit', ['tab.select:doc-2']],
  ])('%j lists %j', async (query, expected) => {
    expect(ids((await quickOpen()).search(query))).toEqual(expected);
  });

  it('highlights the matched characters of the name and shows the folder', async () => {
    const [first] = (await quickOpen()).search('mainc');
    expect(first).toMatchObject({ title: 'main.c', marks: [0, 1, 2, 3, 5], detail: 'src' });
  });

  it.each([
    ['12:/a/b:c.md', { line: 12, path: '/a/b:c.md' }],
    [':/a.md', { line: null, path: '/a.md' }],
    ['0:/a.md', { line: null, path: '/a.md' }],
  ])('parseOpenAt(%j)', (arg, expected) => {
    expect(parseOpenAt(arg)).toEqual(expected);
  });
});
