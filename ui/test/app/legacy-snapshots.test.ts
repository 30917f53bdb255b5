import { describe, expect, it } from 'vitest';
import { legacySnapshots, parseSnapshot } from '../../src/app/legacy-snapshots';
import type { StatResult } from '../../src/base/types';
import { MemoryStore, record } from '../support/snapshots-memory-store';

const missingFile = async (): Promise<StatResult> => ({ exists: false, mtimeMs: null, size: null });
// What the older form did not keep reads as the new form's defaults.
const upgraded = {
  encoding: 'utf-8',
  eol: 'lf',
  languageId: null,
  identity: null,
  size: null,
  anchor: 0,
  head: 0,
  tab: null,
};

describe('parseSnapshot', () => {
  const valid = { id: 'doc-1', path: '/a.md', name: 'a.md', text: 'hi', mtimeMs: 5, savedAt: 9 };
  const read = (o: object) => ({ key: 'snap:0', ...o, ...upgraded });
  it.each([
    ['an object', valid, read(valid)],
    ['its JSON text', JSON.stringify(valid), read(valid)],
    ['a null path', { ...valid, path: null }, read({ ...valid, path: null })],
    [
      'a non-number mtimeMs and missing savedAt',
      { ...valid, mtimeMs: '5', savedAt: undefined },
      read({ ...valid, mtimeMs: null, savedAt: 0 }),
    ],
    ['text that is not JSON', '{"id":', null],
    ['an object without text', { id: 'doc-1', path: null, name: 'a' }, null],
    ['a missing path', { id: 'doc-1', name: 'a', text: '' }, null],
    ['a numeric id', { ...valid, id: 1 }, null],
    ['a list', [valid], null],
    ['null', null, null],
  ])('reads %s', (_label, value, expected) => {
    expect(parseSnapshot(value)).toEqual(expected);
  });
});

describe('legacySnapshots', () => {
  it('gives every valid slot with its key, and passes over empty, invalid and unreadable ones', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', record('doc-2', 100));
    kv.put('snap:2', { id: 'doc-1' });
    kv.put('snap:3', null);
    kv.put('snap:5', record('doc-7', 50));
    kv.put('snap:6', record('doc-8', 50));
    kv.failGet.add('snap:6');
    const found = await legacySnapshots(kv, missingFile);
    expect(found.map((s) => [s.key, s.id])).toEqual([
      ['snap:0', 'doc-2'],
      ['snap:5', 'doc-7'],
    ]);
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
    ['same time, snapshot written before it (saved since)', '/a.md', 999, at(1000), false],
  ])('%s: offered %s', async (_label, path, savedAt, status, offered) => {
    const kv = new MemoryStore();
    kv.put('snap:3', record('doc-1', savedAt, { path, mtimeMs: 1000 }));
    const asked: string[] = [];
    const stat = async (p: string) => {
      asked.push(p);
      if (status === 'fails') throw 'no such host';
      return status;
    };
    expect((await legacySnapshots(kv, stat)).length).toBe(offered ? 1 : 0);
    expect(asked).toEqual(path === null ? [] : [path]);
    // Not offered is not removed.
    expect(kv.slot(3)?.id).toBe('doc-1');
  });
});
