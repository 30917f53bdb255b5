// An in-memory key-value store that keeps values as JSON text, as the
// store file and local storage do, with switches for slow and failing
// operations. Shared by the snapshot tests.

import type { KeyValueStore, SnapshotRecord } from '../../src/base/types';

// Taken before any test fakes the timers: a real macrotask lets every
// pending promise chain of the store run to its end.
const realSetTimeout = globalThis.setTimeout;
export const settle = () => new Promise<void>((resolve) => realSetTimeout(resolve, 0));

export class MemoryStore implements KeyValueStore {
  readonly data = new Map<string, string>();
  /** Keys of the sets that were started, in order. */
  readonly started: string[] = [];
  /** Keys and values of the sets that completed, in order. */
  readonly written: Array<[string, unknown]> = [];
  readonly failGet = new Set<string>();
  readonly failSet = new Set<string>();
  /** Keys whose next set fails, once. */
  readonly failSetOnce = new Set<string>();
  private gate: Promise<void> | null = null;

  async get(key: string): Promise<unknown> {
    if (this.failGet.has(key)) throw 'read failed';
    const text = this.data.get(key);
    return text === undefined ? null : JSON.parse(text);
  }

  async set(key: string, value: unknown): Promise<void> {
    this.started.push(key);
    while (this.gate) await this.gate;
    if (this.failSet.has(key) || this.failSetOnce.delete(key)) throw 'disk full';
    this.data.set(key, JSON.stringify(value));
    this.written.push([key, value]);
  }

  /** Preloads a value as an earlier run would have left it. */
  put(key: string, value: unknown): void {
    this.data.set(key, JSON.stringify(value));
  }

  /** Makes every set wait until the returned release is called. */
  hold(): () => void {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    this.gate = gate;
    return () => {
      if (this.gate === gate) this.gate = null;
      release();
    };
  }

  /** The parsed value of a slot (also when it was stored as JSON text). */
  slot(n: number): SnapshotRecord | null {
    const text = this.data.get(`snap:${n}`);
    if (text === undefined) return null;
    const value = JSON.parse(text);
    if (typeof value !== 'string') return value;
    try {
      return JSON.parse(value);
    } catch {
      return null; // text that is no snapshot at all
    }
  }

  /** Ids in slots 0 to 7, null for empty ones. */
  ids(): Array<string | null> {
    return Array.from({ length: 8 }, (_, n) => this.slot(n)?.id ?? null);
  }
}

/** A snapshot as the older form stored it in a slot. */
export function record(
  id: string,
  savedAt: number,
  extra: Partial<{ path: string | null; name: string; text: string; mtimeMs: number | null }> = {},
) {
  return { id, path: null, name: `${id}.md`, text: `text of ${id}`, mtimeMs: null, savedAt, ...extra };
}

/** The snapshots a later page life would find in the store, as the browser's vault keeps them. */
export async function storedSnapshots(kv: KeyValueStore) {
  const { createKvVault } = await import('../../src/app/snapshot-vault');
  return createKvVault(kv, 'later').stale();
}
