import { describe, expect, it } from 'vitest';
import { createSnapshotStore } from '../../src/app/snapshots';
import type { StatResult } from '../../src/base/types';
import { MemoryStore, record } from '../support/snapshots-memory-store';

describe('listStale', () => {
  it('orders by savedAt, oldest first, and equal times by id text', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', record('doc-2', 100));
    kv.put('snap:1', record('doc-10', 100));
    kv.put('snap:2', record('doc-1', 300));
    kv.put('snap:5', record('doc-7', 50));
    const store = createSnapshotStore({ kv });
    expect((await store.listStale()).map((s) => s.id)).toEqual(['doc-7', 'doc-10', 'doc-2', 'doc-1']);
  });

  it('reads the slots again and skips one that has gone bad since', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', record('doc-1', 1));
    kv.put('snap:1', record('doc-2', 2));
    const store = createSnapshotStore({ kv });
    await store.listStale();
    kv.put('snap:0', { id: 'doc-1' });
    kv.put('snap:1', record('doc-2', 2, { text: 'changed' }));
    expect(await store.listStale()).toEqual([record('doc-2', 2, { text: 'changed' })]);
  });

  // The file's time as recorded is 1000; savedAt and the file's status vary.
  const missing: StatResult = { exists: false, mtimeMs: null, size: null };
  const at = (mtimeMs: number | null): StatResult => ({ exists: true, mtimeMs, size: 10 });
  it.each<[string, string | null, number, StatResult | 'fails', boolean]>([
    ['no path', null, 2000, at(1000), true],
    ['stat fails', '/a.md', 2000, 'fails', true],
    ['the file is gone', '/a.md', 2000, missing, true],
    ['the file has no time', '/a.md', 2000, at(null), true],
    ['the file changed to a later time', '/a.md', 500, at(3000), true],
    ['the file changed to an earlier time', '/a.md', 500, at(900), true],
    ['same time, snapshot written after it', '/a.md', 2000, at(1000), true],
    ['same time, snapshot written at that very time', '/a.md', 1000, at(1000), true],
    ['same time, snapshot written before it', '/a.md', 999, at(1000), false],
  ])('%s: offered %s', async (_label, path, savedAt, status, offered) => {
    const kv = new MemoryStore();
    kv.put('snap:3', record('doc-1', savedAt, { path, mtimeMs: 1000 }));
    const asked: string[] = [];
    const stat = async (p: string) => {
      asked.push(p);
      if (status === 'fails') throw 'no such host';
      return status;
    };
    const store = createSnapshotStore({ kv, stat });
    expect((await store.listStale()).length).toBe(offered ? 1 : 0);
    expect(asked).toEqual(path === null ? [] : [path]);
    // Not offered is not removed.
    expect(kv.slot(3)?.id).toBe('doc-1');
  });

  it('treats a missing mtimeMs in the snapshot as different from the file', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', { id: 'doc-1', path: '/a.md', name: 'a.md', text: 'x', mtimeMs: 'soon', savedAt: 5 });
    const store = createSnapshotStore({ kv, stat: async () => ({ exists: true, mtimeMs: 1000, size: 1 }) });
    expect(await store.listStale()).toEqual([
      { id: 'doc-1', path: '/a.md', name: 'a.md', text: 'x', mtimeMs: null, savedAt: 5 },
    ]);
  });

  it('by default treats every file as missing', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', record('doc-1', 5, { path: '/a.md', mtimeMs: 1000 }));
    expect(await createSnapshotStore({ kv }).listStale()).toHaveLength(1);
  });
});
