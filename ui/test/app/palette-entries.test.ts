// The palette's commands mode: the table with each setting's state, then the
// open tabs, then the recent files that are not open (every one of them).
import { describe, expect, it } from 'vitest';
import { commandEntries } from '../../src/app/palette-entries';
import { filterEntries } from '../../src/chrome/palette';

describe('commandEntries', () => {
  let wrap = true;
  const entries = () =>
    commandEntries({
      commands: [
        { id: 'file.save', title: 'Save', keys: 'Mod-s', run: () => {} },
        { id: 'view.wrap', title: 'Toggle Word Wrap', state: () => wrap, run: () => {} },
      ],
      openDocuments: [
        { id: 'doc-1', name: 'app.py', path: '/src/app.py' },
        { id: 'doc-2', name: 'Untitled', path: null },
      ],
      recentFiles: ['/src/app.py', ...Array.from({ length: 19 }, (_, i) => `/notes/n${i}.md`)],
    }).map((e) => [e.id, e.title, e.keys ?? e.hint ?? '']);

  it('lists the commands, the open tabs and every recent file that is not open, in that order', () => {
    const all = entries();
    expect(all.slice(0, 4)).toEqual([
      ['file.save', 'Save', 'Mod-s'],
      ['view.wrap', 'Toggle Word Wrap', 'On'],
      ['tab.select:doc-1', 'app.py', 'Open tab'],
      ['tab.select:doc-2', 'Untitled', 'Open tab'],
    ]);
    expect(all.slice(4).map(([id]) => id)).toEqual(
      Array.from({ length: 19 }, (_, i) => `file.openRecent:/notes/n${i}.md`),
    );
  });

  it("shows a setting's state as it is when the palette asks", () => {
    wrap = false;
    expect(entries()[1]).toEqual(['view.wrap', 'Toggle Word Wrap', 'Off']);
  });

  it('finds an open tab by a part of its name', () => {
    const found = filterEntries(
      entries().map(([id, title]) => ({ id, title })),
      'app',
    );
    expect(found.map((e) => e.id)).toEqual(['tab.select:doc-1']);
  });
});
