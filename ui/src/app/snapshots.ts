// Crash-recovery snapshots: the unsaved text of every dirty document reaches
// the disk within a second of each edit, also while the user types on
// without a pause (a throttle, not a debounce: the first edit after a write
// starts the clock, later ones do not push it back). Snapshots still there
// at the next start are left over from a run that did not end normally;
// `recovery.ts` offers them.
//
// What is sent is small: a document's whole text only the first time, after
// something broke the chain of edits (a new editor, a failed write) or when
// its changes have grown as large as the text; otherwise only the changes
// since the last write. The text itself is never built per key.

import { Text, type ChangeSet } from '@codemirror/state';
import { errorText } from '../base/names';
import type { KeyValueStore, SnapshotRecord, StatResult } from '../base/types';
import { discardLegacy, isLegacyKey, legacySnapshots } from './legacy-snapshots';
import type { SnapshotMeta, SnapshotVault } from './snapshot-vault';

/** The first unwritten edit of a document is written this long after it. */
export const SNAPSHOT_DELAY_MS = 300;
/** A write that failed is tried again this long after, if no edit tries sooner. */
export const SNAPSHOT_RETRY_MS = 5000;
/** Changes are written whole again once they add up to the text's length and this. */
const JOURNAL_SLACK = 4096;

/** What the flows hand over at every edit of a dirty document; read when the snapshot is written. */
export interface SnapshotInput {
  /** The document's facts now (savedAt is added). */
  meta(): Omit<SnapshotMeta, 'savedAt' | 'id'>;
  /** The editor's text now, or null without an editor. */
  doc(): Text | null;
  /** The text where there is no editor. */
  text(): string;
}

export interface SnapshotStoreOptions {
  vault: SnapshotVault;
  /** The older snapshots in the preferences store, read at start and removed once dealt with. */
  legacy?: { kv: KeyValueStore; stat(path: string): Promise<StatResult> };
  /** Called with a failure's text while some document's text is not on disk, and with null once all are. */
  onProtection?(failure: string | null): void;
  now?: () => number;
}

export interface SnapshotStore {
  /** An edit of a dirty document: its snapshot is written within the delay. */
  schedule(id: string, input: SnapshotInput): void;
  /** Every change of an editor's text, dirty or not, so that only changes need sending. */
  edited(id: string, before: Text, changes: ChangeSet, after: Text): void;
  /** Write every pending snapshot now; completes when all are written. */
  flush(): Promise<void>;
  /** Remove the document's snapshot and any pending input. Rejects when the removal fails. */
  clear(id: string): Promise<void>;
  /** The snapshots left over from runs that are gone, oldest first. */
  listStale(): Promise<SnapshotRecord[]>;
  /** Removes a left-over snapshot, by its key. */
  discard(key: string): Promise<void>;
  /** The last failure's text while some document's text is not on disk; null when all are. */
  unprotected(): string | null;
  /** Takes no snapshots while paused (benchmarks compare typing with and without them). */
  setPaused(paused: boolean): void;
}

interface DocState {
  /** The text the stored snapshot holds (once its write is under way). */
  base: Text | null;
  /** Changes from base to `end`, not yet sent. */
  changes: ChangeSet | null;
  end: Text | null;
  /** Characters of changes sent since the last whole text. */
  journal: number;
  pending: SnapshotInput | null;
  timer: ReturnType<typeof setTimeout> | null;
  /** The writes of this document, one after another. */
  queue: Promise<void>;
}

const noop = () => {};

export function createSnapshotStore(options: SnapshotStoreOptions): SnapshotStore {
  const { vault } = options;
  const now = options.now ?? (() => Date.now());
  const states = new Map<string, DocState>();
  const failing = new Map<string, string>();
  let staleList: Promise<SnapshotRecord[]> | null = null;
  let paused = false;

  function stateOf(id: string): DocState {
    let st = states.get(id);
    if (!st) {
      st = { base: null, changes: null, end: null, journal: 0, pending: null, timer: null, queue: Promise.resolve() };
      states.set(id, st);
    }
    return st;
  }

  function protection(id: string, failure: string | null): void {
    const before = failing.size;
    if (failure === null) failing.delete(id);
    else failing.set(id, failure);
    if (failure !== null) options.onProtection?.(failure);
    else if (before > 0 && failing.size === 0) options.onProtection?.(null);
  }

  function edited(id: string, before: Text, changes: ChangeSet, after: Text): void {
    const st = paused ? undefined : states.get(id);
    if (!st?.base) return;
    if ((st.end ?? st.base) !== before) {
      st.base = null; // a text the chain does not know: the next write is whole
      return;
    }
    st.changes = st.changes ? st.changes.compose(changes) : changes;
    st.end = after;
  }

  async function writeNow(id: string): Promise<void> {
    const st = states.get(id);
    const input = st?.pending;
    if (!st || !input) return;
    st.pending = null;
    const meta: SnapshotMeta = { ...input.meta(), id, savedAt: now() };
    const doc = input.doc();
    try {
      if (
        doc &&
        st.base &&
        (st.base === doc || (st.changes && st.end === doc)) &&
        st.journal < doc.length + JOURNAL_SLACK
      ) {
        const changes = st.base === doc ? null : (st.changes?.toJSON() ?? null);
        st.journal += changes ? JSON.stringify(changes).length : 0;
        st.base = doc;
        st.changes = null;
        st.end = null;
        await vault.append(id, meta, changes);
      } else {
        st.base = doc;
        st.changes = null;
        st.end = null;
        st.journal = 0;
        await vault.write(id, meta, doc ?? Text.of(input.text().split('\n')));
      }
      protection(id, null);
    } catch (err) {
      // What the file holds is not known now: the next write is whole, and
      // is tried again even if no key asks for it.
      st.base = null;
      protection(id, errorText(err));
      if (states.get(id) === st && !st.pending) {
        st.pending = input;
        arm(id, st, SNAPSHOT_RETRY_MS);
      }
    }
  }

  function arm(id: string, st: DocState, delay: number): void {
    if (st.timer !== null) return;
    st.timer = setTimeout(() => {
      st.timer = null;
      enqueue(id, st);
    }, delay);
  }

  function enqueue(id: string, st: DocState): Promise<void> {
    const run = st.queue.then(() => writeNow(id));
    st.queue = run.then(noop, noop);
    return st.queue;
  }

  function schedule(id: string, input: SnapshotInput): void {
    if (paused) return;
    const st = stateOf(id);
    st.pending = input;
    arm(id, st, SNAPSHOT_DELAY_MS);
  }

  async function flush(): Promise<void> {
    const runs: Promise<void>[] = [];
    for (const [id, st] of states) {
      if (st.timer !== null) {
        clearTimeout(st.timer);
        st.timer = null;
      }
      runs.push(st.pending ? enqueue(id, st) : st.queue);
    }
    await Promise.all(runs);
  }

  async function clear(id: string): Promise<void> {
    const st = states.get(id);
    if (st) {
      if (st.timer !== null) clearTimeout(st.timer);
      st.timer = null;
      st.pending = null;
      states.delete(id);
      // A write under way must not bring the snapshot back after its removal.
      await st.queue;
    }
    protection(id, null);
    await vault.remove(id);
  }

  async function listStale(): Promise<SnapshotRecord[]> {
    staleList ??= (async () => {
      const current = await vault.stale();
      const legacy = options.legacy ? await legacySnapshots(options.legacy.kv, options.legacy.stat) : [];
      return [...current, ...legacy].sort((a, b) => a.savedAt - b.savedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    })();
    return staleList;
  }

  async function discard(key: string): Promise<void> {
    if (isLegacyKey(key)) {
      if (options.legacy) await discardLegacy(options.legacy.kv, key);
      return;
    }
    await vault.discard(key);
  }

  const unprotected = () => (failing.size === 0 ? null : ([...failing.values()].pop() ?? null));

  function setPaused(on: boolean): void {
    paused = on;
    // The chain of changes is not followed meanwhile: the next write is whole.
    for (const st of states.values()) st.base = null;
  }

  return { schedule, edited, flush, clear, listStale, discard, unprotected, setPaused };
}
