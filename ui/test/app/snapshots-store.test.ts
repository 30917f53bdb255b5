import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSnapshotStore, parseSnapshot, utf8Length, type SnapshotInput } from '../../src/app/snapshots';
import { MemoryStore, record, settle } from '../support/snapshots-memory-store';

const T0 = 1_700_000_000_000;

function input(text: string, name = 'notes.md', path: string | null = null): SnapshotInput {
  return { path, name, text, mtimeMs: null };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('parseSnapshot', () => {
  const valid = { id: 'doc-1', path: '/a.md', name: 'a.md', text: 'hi', mtimeMs: 5, savedAt: 9 };
  it.each([
    ['an object', valid, valid],
    ['its JSON text', JSON.stringify(valid), valid],
    ['a null path', { ...valid, path: null }, { ...valid, path: null }],
    [
      'a non-number mtimeMs and missing savedAt',
      { ...valid, mtimeMs: '5', savedAt: undefined },
      { ...valid, mtimeMs: null, savedAt: 0 },
    ],
    ['text that is not JSON', '{"id":', null],
    ['an object without text', { id: 'doc-1', path: null, name: 'a' }, null],
    ['a missing path', { id: 'doc-1', name: 'a', text: '' }, null],
    ['a numeric path', { ...valid, path: 3 }, null],
    ['a numeric id', { ...valid, id: 1 }, null],
    ['a list', [valid], null],
    ['JSON text of a list', JSON.stringify([valid]), null],
    ['a number', 42, null],
    ['null', null, null],
  ])('reads %s', (_label, value, expected) => {
    expect(parseSnapshot(value)).toEqual(expected);
  });
});

describe('initialisation', () => {
  it('empties invalid slots, keeps valid and empty ones, and leaves unreadable ones alone', async () => {
    const kv = new MemoryStore();
    kv.put('snap:0', 'not json at all');
    kv.put('snap:1', { id: 'doc-1', path: null, name: 'a.md' }); // no text
    kv.put('snap:2', record('doc-2', 100));
    kv.put('snap:3', JSON.stringify(record('doc-3', 200))); // JSON text is valid
    kv.put('snap:4', [1, 2]);
    kv.put('snap:5', null);
    kv.put('snap:6', 'broken');
    kv.failGet.add('snap:6');
    const store = createSnapshotStore({ kv });

    const offered = await store.listStale();

    expect(offered.map((s) => s.id)).toEqual(['doc-2', 'doc-3']);
    expect(kv.written.map(([key]) => key)).toEqual(['snap:0', 'snap:1', 'snap:4']);
    expect(kv.ids()).toEqual([null, null, 'doc-2', 'doc-3', null, null, null, null]);
    expect(kv.data.get('snap:6')).toBe('"broken"');

    // Emptied and unreadable slots count as free: the next documents take them, lowest first.
    for (const id of ['doc-a', 'doc-b', 'doc-c']) store.schedule(id, input(id));
    await store.flush();
    expect(kv.ids().slice(0, 3)).toEqual(['doc-a', 'doc-b', 'doc-2']);
    expect(kv.slot(4)?.id).toBe('doc-c');
  });

  it('runs once for every operation together', async () => {
    const kv = new MemoryStore();
    const get = vi.spyOn(kv, 'get');
    const store = createSnapshotStore({ kv });
    store.schedule('doc-1', input('a'));
    await Promise.all([store.listStale(), store.flush(), store.clear('doc-9')]);
    // eight reads of initialisation plus one re-read of the written slot
    expect(get.mock.calls.filter(([key]) => key === 'snap:7')).toHaveLength(1);
  });
});

describe('slots', () => {
  it('gives the ninth dirty document the slot of the oldest snapshot', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    for (let i = 1; i <= 8; i++) {
      store.schedule(`doc-${i}`, input(`text ${i}`));
      await vi.advanceTimersByTimeAsync(1000);
    }
    await vi.advanceTimersByTimeAsync(5000);
    await settle();
    expect(kv.ids()).toEqual(['doc-1', 'doc-2', 'doc-3', 'doc-4', 'doc-5', 'doc-6', 'doc-7', 'doc-8']);

    // doc-1 is rewritten in its own slot, which makes doc-2 (slot 1) the oldest.
    store.schedule('doc-1', input('text 1, edited'));
    await vi.advanceTimersByTimeAsync(5000);
    await settle();
    expect(kv.slot(0)).toMatchObject({ id: 'doc-1', text: 'text 1, edited', savedAt: T0 + 18000 });

    store.schedule('doc-9', input('text 9'));
    await vi.advanceTimersByTimeAsync(5000);
    await settle();
    expect(kv.ids()).toEqual(['doc-1', 'doc-9', 'doc-3', 'doc-4', 'doc-5', 'doc-6', 'doc-7', 'doc-8']);
  });

  it('among equal times replaces the snapshot entered first', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv, now: () => 500 });
    for (const n of [3, 1, 2, 4, 5, 6, 7, 8]) store.schedule(`doc-${n}`, input(`t${n}`));
    await store.flush();
    expect(kv.ids()).toEqual(['doc-3', 'doc-1', 'doc-2', 'doc-4', 'doc-5', 'doc-6', 'doc-7', 'doc-8']);
    // Rewriting doc-3 enters its slot again, so doc-1's becomes the first entered.
    store.schedule('doc-3', input('t3 again'));
    await store.flush();
    store.schedule('doc-9', input('t9'));
    await store.flush();
    expect(kv.ids().slice(0, 2)).toEqual(['doc-3', 'doc-9']);
  });

  it('chooses a slot again after a failed store, and two documents written at once never share one', async () => {
    const kv = new MemoryStore();
    kv.failSet.add('snap:0');
    const store = createSnapshotStore({ kv });
    store.schedule('doc-1', input('one'));
    await store.flush();
    expect(kv.ids()[0]).toBeNull();
    kv.failSet.clear();

    // Both timers fire together while the store is slow.
    const release = kv.hold();
    store.schedule('doc-2', input('two'));
    store.schedule('doc-3', input('three'));
    await vi.advanceTimersByTimeAsync(5000);
    release();
    await settle();
    expect(kv.ids().slice(0, 2)).toEqual(['doc-2', 'doc-3']);
  });
});

describe('writing', () => {
  it('writes 5000 ms after the last scheduling, with the latest input', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    store.schedule('doc-1', { path: '/n.md', name: 'n.md', text: 'a', mtimeMs: 7 });
    await vi.advanceTimersByTimeAsync(3000);
    store.schedule('doc-1', { path: '/n.md', name: 'n.md', text: 'ab', mtimeMs: 7 });
    await vi.advanceTimersByTimeAsync(4999);
    await settle();
    expect(kv.written).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(kv.written).toHaveLength(1);
    expect(kv.slot(0)).toEqual({
      id: 'doc-1',
      path: '/n.md',
      name: 'n.md',
      text: 'ab',
      mtimeMs: 7,
      savedAt: T0 + 8000,
    });
  });

  it('reads a text getter once, when the snapshot is written, so that the latest text goes in', async () => {
    const kv = new MemoryStore();
    const onSkip = vi.fn();
    const store = createSnapshotStore({ kv, onSkip });
    let text = 'a';
    let reads = 0;
    const getter = () => (reads++, text);
    store.schedule('doc-1', { path: null, name: 'n.md', text: getter, mtimeMs: null });
    text = 'ab';
    store.schedule('doc-1', { path: null, name: 'n.md', text: getter, mtimeMs: null });
    text = 'abc';
    await vi.advanceTimersByTimeAsync(4999);
    expect(reads).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(reads).toBe(1);
    expect(kv.slot(0)?.text).toBe('abc');

    // Flushed, and too large by then: skipped as any other text.
    store.schedule('doc-1', { path: null, name: 'n.md', text: getter, mtimeMs: null });
    text = 'é'.repeat(600000);
    await store.flush();
    expect(onSkip.mock.calls).toEqual([['doc-1', 'n.md', 1200000]]);
    expect(kv.slot(0)?.text).toBe('abc');
  });

  it('skips texts over 1048576 UTF-8 bytes, reporting each excess once and keeping the older snapshot', async () => {
    const kv = new MemoryStore();
    const onSkip = vi.fn();
    const store = createSnapshotStore({ kv, onSkip });
    const write = async (text: string) => {
      store.schedule('doc-1', input(text, 'big.md'));
      await store.flush();
    };

    await write('small');
    await write('a'.repeat(1048577));
    await write('a'.repeat(1048578));
    expect(onSkip.mock.calls).toEqual([['doc-1', 'big.md', 1048577]]);
    expect(kv.slot(0)?.text).toBe('small');

    await write('a'.repeat(1048576));
    expect(kv.slot(0)?.text).toHaveLength(1048576);

    await write('a'.repeat(1048577));
    expect(onSkip).toHaveBeenCalledTimes(2);
    expect(kv.slot(0)?.text).toHaveLength(1048576);

    // 600000 characters, but 1200000 bytes
    store.schedule('doc-2', input('é'.repeat(600000), 'accents.md'));
    await store.flush();
    expect(onSkip).toHaveBeenLastCalledWith('doc-2', 'accents.md', 1200000);
    expect(kv.ids()[1]).toBeNull();
  });

  it.each([
    ['ASCII', 'plain text'],
    ['two-byte', 'é'.repeat(5)],
    ['three-byte', '€ and 漢字'],
    ['surrogate pairs', '😀 🎉'],
    ['a lone high surrogate', 'a\ud800b'],
    ['a lone low surrogate at the end', 'a\udc00'],
    ['a high surrogate at the end', 'x\ud83d'],
  ])('measures %s as TextEncoder does', (_label, text) => {
    expect(utf8Length(text)).toBe(new TextEncoder().encode(text).length);
  });

  it('counts four-byte characters against the limit by bytes', async () => {
    const kv = new MemoryStore();
    const onSkip = vi.fn();
    const store = createSnapshotStore({ kv, onSkip });
    store.schedule('doc-1', input('😀'.repeat(262144))); // exactly 1048576 bytes
    store.schedule('doc-2', input('😀'.repeat(262144) + 'a'));
    await store.flush();
    expect(kv.ids().slice(0, 2)).toEqual(['doc-1', null]);
    expect(onSkip.mock.calls).toEqual([['doc-2', 'notes.md', 1048577]]);
  });
});

describe('flush', () => {
  it('writes pending inputs in order of entry, one at a time, and cancels their timers', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    await store.listStale(); // initialised, so only snapshot writes remain
    store.schedule('doc-3', input('c'));
    store.schedule('doc-1', input('a'));
    store.schedule('doc-2', input('b'));
    store.schedule('doc-3', input('c2')); // re-entered: now the latest

    const release = kv.hold();
    let done = false;
    const flushing = store.flush().then(() => (done = true));
    await settle();
    expect(kv.started).toEqual(['snap:0']);
    expect(done).toBe(false);
    release();
    await flushing;

    expect(kv.ids().slice(0, 3)).toEqual(['doc-1', 'doc-2', 'doc-3']);
    expect(kv.slot(2)?.text).toBe('c2');
    await vi.advanceTimersByTimeAsync(10000);
    await settle();
    expect(kv.written).toHaveLength(3);
  });

  it('waits for a write its timer started before the flush', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    await store.listStale();
    store.schedule('doc-1', input('a'));
    const release = kv.hold();
    await vi.advanceTimersByTimeAsync(5000);
    let done = false;
    const flushing = store.flush().then(() => (done = true));
    await settle();
    expect(done).toBe(false);
    release();
    await flushing;
    expect(kv.slot(0)?.text).toBe('a');
  });
});

describe('clear and drop', () => {
  it('cancel a pending snapshot', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    store.schedule('doc-1', input('a'));
    await store.clear('doc-1');
    await vi.advanceTimersByTimeAsync(6000);
    await store.flush();
    expect(kv.written).toEqual([]);
  });

  it('wait for a slow write so that it cannot bring the snapshot back', async () => {
    const kv = new MemoryStore();
    const store = createSnapshotStore({ kv });
    store.schedule('doc-1', input('old'));
    await store.flush();
    store.schedule('doc-1', input('new'));
    store.schedule('doc-2', input('other'));
    await store.flush();

    const release = kv.hold();
    store.schedule('doc-1', input('newest'));
    await vi.advanceTimersByTimeAsync(5000); // the write of "newest" is now stuck in the store
    let cleared = false;
    const clearing = store.clear('doc-1').then(() => (cleared = true));
    await settle();
    expect(cleared).toBe(false);
    release();
    await clearing;

    expect(kv.ids().slice(0, 2)).toEqual([null, 'doc-2']);
    expect(kv.written.at(-1)).toEqual(['snap:0', null]);
    expect((await store.listStale()).map((s) => s.id)).toEqual(['doc-2']);
  });

  it('reject when the store fails, leaving the snapshot to be offered again', async () => {
    const kv = new MemoryStore();
    kv.put('snap:4', record('doc-1', 10));
    const store = createSnapshotStore({ kv });
    kv.failSet.add('snap:4');
    await expect(store.drop('doc-1')).rejects.toBe('disk full');
    kv.failSet.clear();
    expect((await store.listStale()).map((s) => s.id)).toEqual(['doc-1']);
    await store.drop('doc-1');
    expect(await store.listStale()).toEqual([]);
    expect(kv.slot(4)).toBeNull();
  });
});
