import { afterEach, describe, expect, it, vi } from 'vitest';
import { createFileTree } from '../../src/chrome/side-panel/file-tree';
import type { FolderEntry } from '../../src/base/types';

const many: FolderEntry[] = Array.from({ length: 10000 }, (_, i) => ({ name: `entry ${i}.md`, folder: false }));
const listings: Record<string, FolderEntry[]> = {
  '': [
    { name: 'big', folder: true },
    { name: 'a.md', folder: false },
  ],
  big: many,
};

function tree() {
  const named: string[] = [];
  const opened: string[] = [];
  const t = createFileTree(document, {
    list: async (dir) => listings[dir] ?? [],
    onOpen: (path) => opened.push(path),
    onExpanded: () => {},
    onAction: () => {},
    onNamed: (_edit, name) => named.push(name),
    onFailure: (err) => {
      throw err;
    },
  });
  document.body.appendChild(t.element);
  return { t, named, opened };
}

const drawn = () => [...document.querySelectorAll<HTMLElement>('.ne-tree-row[data-path]')].map((r) => r.dataset.path);
const key = (k: string, more: KeyboardEventInit = {}) =>
  document
    .querySelector('.ne-tree-scroller')!
    .dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...more }));

afterEach(() => document.body.replaceChildren());

describe('the file tree', () => {
  it('draws a screen of rows of a folder of 10,000 entries, and End reaches the last', async () => {
    const { t } = tree();
    await t.expand('');
    await t.expand('big');
    const rows = drawn();
    expect(rows.slice(0, 2)).toEqual(['big', 'big/entry 0.md']);
    expect(rows.length).toBeLessThan(80);
    key('End');
    expect(t.selected()?.path).toBe('a.md');
    key('ArrowUp');
    expect(t.selected()?.path).toBe('big/entry 9999.md');
    expect(drawn()).toContain('big/entry 9999.md');
  });

  it('keeps a name being typed through a redraw of its folder, and Escape leaves it', async () => {
    const { t, named } = tree();
    await t.expand('');
    await t.askName({ kind: 'file', dir: '', path: null });
    const input = document.querySelector<HTMLInputElement>('.ne-tree-input')!;
    input.value = 'new';
    await t.refresh('');
    expect(document.querySelector('.ne-tree-input')).toBe(input);
    input.value = 'new.md';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(named).toEqual(['new.md']);

    await t.askName({ kind: 'rename', dir: '', path: 'a.md' });
    const rename = document.querySelector<HTMLInputElement>('.ne-tree-input')!;
    expect(rename.value).toBe('a.md');
    rename.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(named).toEqual(['new.md']);
    expect(document.querySelector('.ne-tree-input')).toBeNull();
  });

  it('opens a file with Enter and finds an entry by its first letters', async () => {
    const { t, opened } = tree();
    await t.expand('');
    vi.useFakeTimers({ toFake: ['Date'] });
    key('Home');
    key('a');
    key('Enter');
    expect(opened).toEqual(['a.md']);
    // Letters typed close together make one name; after a pause a new one begins.
    try {
      key('b');
      expect(t.selected()?.path).toBe('a.md');
      vi.setSystemTime(Date.now() + 2000);
      key('b');
      expect(t.selected()?.path).toBe('big');
    } finally {
      vi.useRealTimers();
    }
  });
});
