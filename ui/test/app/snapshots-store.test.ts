import { EditorState } from '@codemirror/state';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SNAPSHOT_DELAY_MS, SNAPSHOT_RETRY_MS, createSnapshotStore, type SnapshotStore } from '../../src/app/snapshots';
import { createKvVault, type SnapshotVault } from '../../src/app/snapshot-vault';
import { MemoryStore, settle } from '../support/snapshots-memory-store';

const T0 = 1_700_000_000_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  vi.useRealTimers();
});

/** A document typed in through real editor states, fed to the store as the workspace feeds it. */
function typist(store: SnapshotStore, id: string, text = '') {
  let state = EditorState.create({ doc: text });
  const built = { text: 0 };
  const input = {
    meta: () => ({
      path: null,
      name: id,
      encoding: 'utf-8' as const,
      eol: 'lf' as const,
      languageId: 'markdown',
      identity: null,
      mtimeMs: null,
      size: null,
      anchor: state.selection.main.anchor,
      head: state.selection.main.head,
      tab: 0,
    }),
    doc: () => state.doc,
    text: () => {
      built.text++;
      return state.doc.toString();
    },
  };
  return {
    built,
    get text() {
      return state.doc.toString();
    },
    type(insert: string, at = state.doc.length) {
      const tr = state.update({ changes: { from: at, insert }, selection: { anchor: at + insert.length } });
      store.edited(id, state.doc, tr.changes, tr.state.doc);
      state = tr.state;
      store.schedule(id, input);
    },
    /** A new editor built from the same text (a remount): the chain of changes breaks. */
    remount() {
      state = EditorState.create({ doc: state.doc.toString() });
    },
  };
}

/** The browser's vault over a memory store, each call noted. */
function recordingVault(kv = new MemoryStore()) {
  const vault = createKvVault(kv, 'now');
  const calls: string[] = [];
  const failing = { on: false };
  const wrap =
    <A extends unknown[]>(name: string, fn: (...a: A) => Promise<void>) =>
    async (...a: A) => {
      calls.push(`${name}:${String(a[0])}`);
      if (failing.on) throw 'No space left on device (os error 28)';
      await fn(...a);
    };
  const recorded: SnapshotVault = {
    ...vault,
    write: wrap('write', vault.write),
    append: wrap('append', vault.append),
    remove: wrap('remove', vault.remove),
  };
  return { vault: recorded, kv, calls, failing };
}

/** What the next run would find: the snapshots of this page life, read by another one. */
async function readBack(kv: MemoryStore) {
  return createKvVault(kv, 'later').stale();
}

describe('the throttle', () => {
  it('writes every edit within the delay while typing goes on without a pause', async () => {
    const { vault, kv } = recordingVault();
    const store = createSnapshotStore({ vault });
    const doc = typist(store, 'doc-1');
    // A key every 50 ms for three seconds: a debounce would never write.
    const typedAt: number[] = [];
    for (let t = 0; t < 3000; t += 50) {
      doc.type('x');
      typedAt.push(doc.text.length);
      await vi.advanceTimersByTimeAsync(50);
      await settle();
      // What was typed a delay (and one key) ago is stored.
      const due = typedAt[Math.floor((t - SNAPSHOT_DELAY_MS) / 50) - 1] ?? 0;
      const stored = (await readBack(kv))[0]?.text.length ?? 0;
      expect(stored, `at ${t} ms`).toBeGreaterThanOrEqual(due);
    }
    expect(typedAt.length).toBe(60);
  });

  it('sends the whole text once, then only changes, and a broken chain sends it whole again', async () => {
    const { vault, kv, calls } = recordingVault();
    const store = createSnapshotStore({ vault });
    const doc = typist(store, 'doc-1', 'line one\nline two');
    doc.type('A', 0);
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    doc.type('B', 5);
    doc.type('C');
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    doc.remount();
    doc.type('D');
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    await settle();
    expect(calls).toEqual(['write:doc-1', 'append:doc-1', 'write:doc-1']);
    // The editor had the text all along: the store never built it.
    expect(doc.built.text).toBe(0);
    const [stored] = await readBack(kv);
    expect(stored).toMatchObject({ text: doc.text, id: 'doc-1', anchor: doc.text.length, head: doc.text.length });
  });

  it('writes whole again once the changes add up to more than the text', async () => {
    const { vault, calls } = recordingVault();
    const store = createSnapshotStore({ vault });
    const doc = typist(store, 'doc-1', 'short');
    for (let i = 0; i < 400; i++) {
      doc.type('some words ', 0);
      await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    }
    await settle();
    const whole = calls.filter((c) => c.startsWith('write')).length;
    expect(whole).toBeGreaterThan(1);
    expect(whole).toBeLessThan(calls.length / 4);
  });

  it('flush writes at once; clear waits for a write under way and leaves nothing behind', async () => {
    const { vault, kv } = recordingVault();
    const store = createSnapshotStore({ vault });
    const doc = typist(store, 'doc-1');
    doc.type('flushed');
    await store.flush();
    expect((await readBack(kv)).map((s) => s.text)).toEqual(['flushed']);

    doc.type(' more');
    const release = kv.hold();
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    const cleared = store.clear('doc-1');
    release();
    await cleared;
    expect(await readBack(kv)).toEqual([]);
  });
});

describe('protection', () => {
  it('says why while a snapshot cannot be written, tries again, and takes it back once one is', async () => {
    const { vault, kv, failing } = recordingVault();
    const told: Array<string | null> = [];
    const store = createSnapshotStore({ vault, onProtection: (f) => told.push(f) });
    const doc = typist(store, 'doc-1');
    failing.on = true;
    doc.type('at risk');
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    expect(told).toEqual(['No space left on device (os error 28)']);
    expect(store.unprotected()).toBe('No space left on device (os error 28)');

    // The disk has room again; no key is pressed, the retry writes it.
    failing.on = false;
    await vi.advanceTimersByTimeAsync(SNAPSHOT_RETRY_MS);
    await settle();
    expect(told).toEqual(['No space left on device (os error 28)', null]);
    expect((await readBack(kv)).map((s) => s.text)).toEqual(['at risk']);
  });

  it('takes the notice back when the document at risk is saved or closed', async () => {
    const { vault, failing } = recordingVault();
    const told: Array<string | null> = [];
    const store = createSnapshotStore({ vault, onProtection: (f) => told.push(f) });
    failing.on = true;
    typist(store, 'doc-1').type('x');
    await vi.advanceTimersByTimeAsync(SNAPSHOT_DELAY_MS);
    failing.on = false;
    await store.clear('doc-1');
    expect(told).toEqual(['No space left on device (os error 28)', null]);
  });
});
