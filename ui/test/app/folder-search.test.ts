import { describe, expect, it } from 'vitest';
import { createFolderSearch } from '../../src/app/folder-search';
import type { DocumentRecord, FolderAccess, FolderSearchFile, FolderSearchTotals } from '../../src/base/types';
import { createSidePanel } from '../../src/chrome/side-panel/side-panel';

// The page's half of find in folder, with the host's search answered here:
// unsaved documents are matched on the page and kept from the host, and a
// batch of a search no longer shown is dropped.
const totals: FolderSearchTotals = {
  searched: 2,
  files: 1,
  matches: 1,
  binary: 1,
  tooLarge: 0,
  unreadable: 0,
  tooSlow: 0,
  stopped: false,
  limited: false,
};
const diskHit = (path: string): FolderSearchFile => ({
  path,
  matches: 1,
  lines: [{ line: 1, column: 0, text: 'needle', before: '', after: '', ranges: [[0, 6]] }],
});

function setup() {
  const calls: Array<{ id: string; skip: string[] }> = [];
  let deliver: (id: string, files: FolderSearchFile[]) => void = () => {};
  const finish: Array<() => void> = [];
  const folders = {
    search: (id: string, _root: string, _q: unknown, skip: string[]) => {
      calls.push({ id, skip });
      return new Promise<FolderSearchTotals>((resolve) => finish.push(() => resolve(totals)));
    },
    stopSearch: async () => {},
    onSearchResults: (handler: typeof deliver) => {
      deliver = handler;
      return () => {};
    },
  } as unknown as FolderAccess;
  const body = document.createElement('div');
  document.body.replaceChildren(body);
  const panel = createSidePanel(document, body, { onLayout: () => {} });
  const docs = [
    { id: 'a', path: '/p/open.md', dirty: true },
    { id: 'b', path: '/elsewhere/x.md', dirty: true },
    { id: 'c', path: '/p/clean.md', dirty: false },
  ] as DocumentRecord[];
  const texts: Record<string, string> = { a: 'one\ntwo needle\n', b: 'needle', c: 'needle' };
  const search = createFolderSearch({
    folders,
    panel,
    root: () => '/p',
    docs: { getAll: () => docs, currentText: (id) => texts[id] ?? null },
    openPath: async () => {},
    select: () => {},
    focusEditor: () => {},
    toast: () => {},
  });
  return { calls, deliver: (id: string, f: FolderSearchFile[]) => deliver(id, f), finish, search, body };
}

const names = (body: HTMLElement) =>
  [...body.querySelectorAll<HTMLElement>('.ne-search-file')].map((f) => f.dataset.path);
const type = async (body: HTMLElement, text: string) => {
  const input = body.querySelector<HTMLInputElement>('.ne-search-query') as HTMLInputElement;
  input.value = text;
  input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
  await Promise.resolve();
};

describe('find in folder on the page', () => {
  it('matches unsaved text itself, keeps the host off those files and drops a stale search’s batches', async () => {
    const t = setup();
    t.search.show();
    await type(t.body, 'needle');
    expect(t.calls).toEqual([{ id: 's1', skip: ['/p/open.md'] }]);
    expect(names(t.body)).toEqual(['/p/open.md']);
    t.deliver('s1', [diskHit('/p/clean.md')]);
    expect(names(t.body)).toEqual(['/p/open.md', '/p/clean.md']);

    await type(t.body, 'needles');
    t.deliver('s1', [diskHit('/p/late.md')]);
    expect(names(t.body)).toEqual([]);
    t.finish[1]();
    await new Promise((r) => setTimeout(r, 0));
    expect(t.body.querySelector('.ne-search-summary')?.textContent).toBe('No results · 1 binary file skipped');
  });
});
