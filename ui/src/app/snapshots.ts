// Crash-recovery snapshots: the text of every dirty document is copied into
// the platform's key-value store a few seconds after typing pauses, so that
// it survives a crash. Snapshots still present at the next start are left
// over from a run that did not end normally; `recovery.ts` offers them.

import type { KeyValueStore, SnapshotRecord, StatResult } from '../base/types';
import { storedObject } from './stored-object';

const SNAPSHOT_SLOTS = 8;
const SNAPSHOT_KEY_PREFIX = 'snap:';
const SNAPSHOT_MAX_BYTES = 1048576;
export const SNAPSHOT_DELAY_MS = 5000;

/** What the flows hand over at every edit of a dirty document. */
export interface SnapshotInput {
  path: string | null;
  name: string;
  /**
   * The text, or a getter of it that is called when the snapshot is written:
   * the text is then the latest one, and typing builds no string.
   */
  text: string | (() => string);
  mtimeMs: number | null;
}

export interface SnapshotStoreOptions {
  kv: KeyValueStore;
  stat?: (path: string) => Promise<StatResult>;
  onSkip?: (id: string, name: string, size: number) => void;
  now?: () => number;
}

export interface SnapshotStore {
  /** Remember the input and (re)start the document's debounce timer. */
  schedule(id: string, input: SnapshotInput): void;
  /** Write every pending input now, one after another. */
  flush(): Promise<void>;
  /** Remove the document's snapshot and any pending input. Rejects when the store fails. */
  clear(id: string): Promise<void>;
  /** The same as `clear`, under the name the recovery uses. */
  drop(id: string): Promise<void>;
  /** The snapshots to offer at start-up, oldest first. */
  listStale(): Promise<SnapshotRecord[]>;
}

function snapshotKey(slot: number): string {
  return SNAPSHOT_KEY_PREFIX + slot;
}

/** Reads a slot's value; null when it is not a valid snapshot. */
export function parseSnapshot(value: unknown): SnapshotRecord | null {
  const o = storedObject(value);
  if (o === null) return null;
  if (typeof o.id !== 'string' || typeof o.name !== 'string' || typeof o.text !== 'string') return null;
  if (o.path !== null && typeof o.path !== 'string') return null;
  return {
    id: o.id,
    path: o.path,
    name: o.name,
    text: o.text,
    mtimeMs: typeof o.mtimeMs === 'number' ? o.mtimeMs : null,
    savedAt: typeof o.savedAt === 'number' ? o.savedAt : 0,
  };
}

/** UTF-8 length without encoding the text (texts may be tens of megabytes). */
export function utf8Length(text: string): number {
  let bytes = 0;
  const n = text.length;
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < n) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        bytes += 4;
        i++;
      } else {
        bytes += 3; // a lone surrogate is encoded as U+FFFD
      }
    } else bytes += 3;
  }
  return bytes;
}

const missingFile = async (): Promise<StatResult> => ({ exists: false, mtimeMs: null, size: null });

/**
 * True when the snapshot should be offered: the file is gone, has changed,
 * or the snapshot is not older than the file's current time.
 */
async function isStale(snap: SnapshotRecord, stat: (path: string) => Promise<StatResult>): Promise<boolean> {
  if (snap.path === null) return true;
  let st: StatResult;
  try {
    st = await stat(snap.path);
  } catch {
    return true;
  }
  if (!st || !st.exists) return true;
  if (typeof st.mtimeMs !== 'number') return true;
  if (st.mtimeMs !== snap.mtimeMs) return true;
  return !(snap.savedAt < st.mtimeMs);
}

const noop = () => {};

export function createSnapshotStore(options: SnapshotStoreOptions): SnapshotStore {
  const kv = options.kv;
  const stat = options.stat ?? missingFile;
  const onSkip = options.onSkip;
  const now = options.now ?? (() => Date.now());

  // Occupied slots in order of entry (a rewritten slot moves to the end).
  const index = new Map<number, { id: string; savedAt: number }>();
  const pending = new Map<string, SnapshotInput>();
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const skipped = new Set<string>();
  const inFlight = new Map<string, Promise<void>>();
  let init: Promise<void> | null = null;
  // Choosing a slot and storing into it happen one at a time: two documents
  // written at once must not both pick the same free slot, and a removal
  // must not clear a slot that another document has just taken.
  let slotQueue: Promise<void> = Promise.resolve();

  function ready(): Promise<void> {
    if (!init) init = initialise();
    return init;
  }

  async function initialise(): Promise<void> {
    for (let slot = 0; slot < SNAPSHOT_SLOTS; slot++) {
      let value: unknown;
      try {
        value = await kv.get(snapshotKey(slot));
      } catch {
        continue;
      }
      if (value === null || value === undefined) continue;
      const snap = parseSnapshot(value);
      if (!snap) {
        try {
          await kv.set(snapshotKey(slot), null);
        } catch {
          // left as it is; it is not in the index, so it will be reused
        }
        continue;
      }
      index.set(slot, { id: snap.id, savedAt: snap.savedAt });
    }
  }

  function withSlots<T>(fn: () => Promise<T>): Promise<T> {
    const run = slotQueue.then(fn);
    slotQueue = run.then(noop, noop);
    return run;
  }

  function slotFor(id: string): number {
    for (const [slot, entry] of index) if (entry.id === id) return slot;
    for (let slot = 0; slot < SNAPSHOT_SLOTS; slot++) if (!index.has(slot)) return slot;
    let oldest = -1;
    let oldestAt = Infinity;
    // Map order is entry order, so among equal times the first entered wins.
    for (const [slot, entry] of index) {
      if (oldest < 0 || entry.savedAt < oldestAt) {
        oldest = slot;
        oldestAt = entry.savedAt;
      }
    }
    return oldest;
  }

  async function writeSnapshot(id: string, input: SnapshotInput): Promise<void> {
    await ready();
    const text = typeof input.text === 'string' ? input.text : input.text();
    // UTF-8 takes at least one byte per UTF-16 unit: a text that was too large
    // and still has that many units needs no measuring to be skipped again.
    if (text.length > SNAPSHOT_MAX_BYTES && skipped.has(id)) return;
    const size = utf8Length(text);
    if (size > SNAPSHOT_MAX_BYTES) {
      if (!skipped.has(id)) {
        skipped.add(id);
        try {
          onSkip?.(id, input.name, size);
        } catch {
          // a failing notice must not break the write path
        }
      }
      return;
    }
    skipped.delete(id);
    await withSlots(async () => {
      const record: SnapshotRecord = {
        id,
        path: input.path,
        name: input.name,
        text,
        mtimeMs: input.mtimeMs,
        savedAt: now(),
      };
      const slot = slotFor(id);
      try {
        await kv.set(snapshotKey(slot), record);
      } catch {
        return; // the index is unchanged, so the slot is chosen again later
      }
      index.delete(slot);
      index.set(slot, { id, savedAt: record.savedAt });
    });
  }

  function startWrite(id: string, input: SnapshotInput): Promise<void> {
    const run = writeSnapshot(id, input);
    const prior = inFlight.get(id);
    const tracked = prior ? Promise.all([prior, run]).then(noop) : run;
    inFlight.set(id, tracked);
    const done = () => {
      if (inFlight.get(id) === tracked) inFlight.delete(id);
    };
    void tracked.then(done, done);
    return run;
  }

  function cancelTimer(id: string): void {
    const t = timers.get(id);
    if (t !== undefined) {
      clearTimeout(t);
      timers.delete(id);
    }
  }

  function schedule(id: string, input: SnapshotInput): void {
    void ready();
    pending.delete(id);
    pending.set(id, { path: input.path, name: input.name, text: input.text, mtimeMs: input.mtimeMs });
    cancelTimer(id);
    timers.set(
      id,
      setTimeout(() => {
        timers.delete(id);
        const latest = pending.get(id);
        if (!latest) return;
        pending.delete(id);
        void startWrite(id, latest);
      }, SNAPSHOT_DELAY_MS),
    );
  }

  async function flush(): Promise<void> {
    void ready();
    for (;;) {
      const first = pending.entries().next();
      if (first.done) break;
      const [id, input] = first.value;
      cancelTimer(id);
      pending.delete(id);
      await startWrite(id, input);
    }
    // Writes started by their timers before the flush count too: whoever
    // flushes (hiding, resume, quit) expects everything to be stored.
    await Promise.all([...inFlight.values()]);
  }

  async function clear(id: string): Promise<void> {
    cancelTimer(id);
    pending.delete(id);
    const running = inFlight.get(id);
    if (running) await running;
    await ready();
    await withSlots(async () => {
      const slots = [...index].filter(([, entry]) => entry.id === id).map(([slot]) => slot);
      for (const slot of slots) {
        await kv.set(snapshotKey(slot), null);
        index.delete(slot);
      }
    });
  }

  async function listStale(): Promise<SnapshotRecord[]> {
    await ready();
    const kept: SnapshotRecord[] = [];
    for (let slot = 0; slot < SNAPSHOT_SLOTS; slot++) {
      if (!index.has(slot)) continue;
      let value: unknown;
      try {
        value = await kv.get(snapshotKey(slot));
      } catch {
        continue;
      }
      const snap = parseSnapshot(value);
      if (snap && (await isStale(snap, stat))) kept.push(snap);
    }
    kept.sort((a, b) => a.savedAt - b.savedAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    return kept;
  }

  return { schedule, flush, clear, drop: clear, listStale };
}
