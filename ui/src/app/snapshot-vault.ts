// Where snapshots are kept. On the desktop the host keeps one file per
// document in the data folder (host/src/store/snapshot_files.hpp): a whole
// text now and then, and between those only the changes, so that typing in
// a large document sends a few bytes per snapshot. In a browser each
// document's snapshot is one entry of the page's key-value store.

import { ChangeSet, Text } from '@codemirror/state';
import { isEncoding } from '../base/encodings';
import type { FileIdentity, KeyValueStore, SnapshotRecord } from '../base/types';
import { storedObject } from './stored-object';

/** Everything a snapshot says besides its text. */
export type SnapshotMeta = Omit<SnapshotRecord, 'key' | 'text'>;

export interface SnapshotVault {
  /** Replaces the document's snapshot by this whole text. */
  write(id: string, meta: SnapshotMeta, text: Text): Promise<void>;
  /** Adds changes (a change set's JSON form, or null for new facts only) to the document's snapshot. */
  append(id: string, meta: SnapshotMeta, changes: unknown): Promise<void>;
  remove(id: string): Promise<void>;
  /** The snapshots left over by runs that are gone, with their changes applied. */
  stale(): Promise<SnapshotRecord[]>;
  /** Removes one of those, by its key. */
  discard(key: string): Promise<void>;
}

/** A whole text goes to the host in pieces of this many characters, the page free to handle keys between them. */
export const SNAPSHOT_PIECE = 1 << 18;

const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const count = (v: unknown): number => (typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : 0);

function identityOf(v: unknown): FileIdentity | null {
  const o = storedObject(v);
  if (!o) return null;
  const [dev, ino, size, mtimeMs] = [num(o.dev), num(o.ino), num(o.size), num(o.mtimeMs)];
  return dev !== null && ino !== null && size !== null && mtimeMs !== null ? { dev, ino, size, mtimeMs } : null;
}

/** A stored record of facts, checked field by field; null when it names no document. */
export function parseMeta(value: unknown): SnapshotMeta | null {
  const o = storedObject(value);
  if (!o || typeof o.id !== 'string' || typeof o.name !== 'string') return null;
  if (o.path !== null && typeof o.path !== 'string') return null;
  return {
    id: o.id,
    path: o.path,
    name: o.name,
    encoding: typeof o.encoding === 'string' && isEncoding(o.encoding) ? o.encoding : 'utf-8',
    eol: o.eol === 'crlf' ? 'crlf' : 'lf',
    languageId: typeof o.languageId === 'string' ? o.languageId : null,
    identity: identityOf(o.identity),
    mtimeMs: num(o.mtimeMs),
    size: num(o.size),
    anchor: count(o.anchor),
    head: count(o.head),
    tab: typeof o.tab === 'number' && Number.isInteger(o.tab) && o.tab >= 0 ? o.tab : null,
    savedAt: num(o.savedAt) ?? 0,
  };
}

/**
 * The text and facts a snapshot holds after its changes, applied in order.
 * A change that does not fit the text (a damaged file) ends the replay: what
 * came before it is still a text the user had.
 */
export function replaySnapshot(
  key: string,
  metaValue: unknown,
  text: string,
  entries: unknown[],
): SnapshotRecord | null {
  let meta = parseMeta(metaValue);
  if (!meta) return null;
  let doc = Text.of(text.split('\n'));
  for (const entry of entries) {
    const o = storedObject(entry);
    const next = o && parseMeta(o.meta);
    if (!o || !next) break;
    if (o.changes !== null && o.changes !== undefined) {
      try {
        doc = ChangeSet.fromJSON(o.changes).apply(doc);
      } catch {
        break;
      }
    }
    meta = next;
  }
  const whole = doc.toString();
  const clamp = (n: number) => Math.min(n, whole.length);
  return { key, ...meta, anchor: clamp(meta.anchor), head: clamp(meta.head), text: whole };
}

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

/** Cuts a piece's end back so that it never splits a surrogate pair. */
function pieceEnd(text: Text, from: number): number {
  let to = Math.min(text.length, from + SNAPSHOT_PIECE);
  if (to < text.length && to > from + 1) {
    const last = text.sliceString(to - 1, to).charCodeAt(0);
    if (last >= 0xd800 && last <= 0xdbff) to--;
  }
  return to;
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function createHostVault(invoke: Invoke): SnapshotVault {
  // A page restarted in the same process (its web process died) must not
  // write over what the last page life left, and must be offered it: the
  // host gives this life a name of its own first.
  const begun = invoke('snapshot.beginLife').catch(() => {});
  return {
    async write(id, meta, text) {
      await begun;
      let from = 0;
      do {
        const to = pieceEnd(text, from);
        const more = to < text.length;
        await invoke('snapshot.write', {
          doc: id,
          meta,
          text: text.sliceString(from, to),
          continued: from > 0,
          more,
        });
        from = to;
        if (more) await nextTurn();
      } while (from < text.length);
    },
    async append(id, meta, changes) {
      await begun;
      await invoke('snapshot.append', { doc: id, entry: { changes, meta } });
    },
    async remove(id) {
      await begun;
      await invoke('snapshot.remove', { doc: id });
    },
    async stale() {
      await begun;
      const listed = await invoke<unknown>('snapshot.stale');
      if (!Array.isArray(listed)) return [];
      const out: SnapshotRecord[] = [];
      for (const item of listed) {
        const o = storedObject(item);
        if (!o || typeof o.key !== 'string' || typeof o.text !== 'string' || !Array.isArray(o.entries)) continue;
        const snap = replaySnapshot(o.key, o.meta, o.text, o.entries);
        if (snap) out.push(snap);
      }
      return out;
    },
    async discard(key) {
      await invoke('snapshot.discard', { key });
    },
  };
}

const KV_INDEX = 'snapshots';
const KV_PREFIX = 'snapshot:';

/**
 * The browser's variant over the key-value store: each document's whole
 * snapshot under its own key, and an index of those keys. A page cannot
 * tell whether another tab still runs, so every snapshot not of this page
 * life is offered, as a start after a crash would.
 */
export function createKvVault(
  kv: KeyValueStore,
  life = `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 8)}`,
): SnapshotVault {
  const texts = new Map<string, Text>();
  const keyOf = (id: string) => `${KV_PREFIX}${life}:${id}`;
  // Read afresh each time: another tab may have changed it.
  const keys = (): Promise<string[]> =>
    kv.get(KV_INDEX).then(
      (v) => (Array.isArray(v) ? v.filter((k): k is string => typeof k === 'string') : []),
      () => [],
    );
  // One change of the index at a time, or two documents written together
  // would each put back the list without the other.
  let indexQueue: Promise<void> = Promise.resolve();
  function setIndex(change: (list: string[]) => string[]): Promise<void> {
    const run = indexQueue.then(async () => {
      const list = await keys();
      const next = change(list);
      if (next.length !== list.length || next.some((k, i) => k !== list[i])) await kv.set(KV_INDEX, next);
    });
    indexQueue = run.catch(() => {});
    return run;
  }
  async function store(id: string, meta: SnapshotMeta, text: Text): Promise<void> {
    await kv.set(keyOf(id), { meta, text: text.toString() });
    texts.set(id, text);
    await setIndex((list) => (list.includes(keyOf(id)) ? list : [...list, keyOf(id)]));
  }
  return {
    write: store,
    async append(id, meta, changes) {
      const text = texts.get(id);
      if (!text) throw new Error('no snapshot to add to');
      await store(id, meta, changes ? ChangeSet.fromJSON(changes).apply(text) : text);
    },
    async remove(id) {
      texts.delete(id);
      if (!(await keys()).includes(keyOf(id))) return;
      await kv.set(keyOf(id), null);
      await setIndex((list) => list.filter((k) => k !== keyOf(id)));
    },
    async stale() {
      const out: SnapshotRecord[] = [];
      for (const key of await keys()) {
        if (key.startsWith(`${KV_PREFIX}${life}:`)) continue;
        const o = storedObject(await kv.get(key).catch(() => null));
        const snap = o && typeof o.text === 'string' ? replaySnapshot(key, o.meta, o.text, []) : null;
        if (snap) out.push(snap);
      }
      return out;
    },
    async discard(key) {
      await kv.set(key, null);
      await setIndex((list) => list.filter((k) => k !== key));
    },
  };
}
