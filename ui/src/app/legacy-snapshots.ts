// Snapshots of the older form, kept in the preferences store under the
// keys snap:0 to snap:7. They are still read and offered once; restored,
// they go into the new form like any other document's text, and the slot
// is emptied only after that is written.

import type { KeyValueStore, SnapshotRecord, StatResult } from '../base/types';
import { storedObject } from './stored-object';

const SLOTS = 8;
const PREFIX = 'snap:';

export const isLegacyKey = (key: string): boolean => key.startsWith(PREFIX);

/** Reads a slot's value; null when it is not a valid snapshot. */
export function parseSnapshot(value: unknown, key = `${PREFIX}0`): SnapshotRecord | null {
  const o = storedObject(value);
  if (o === null) return null;
  if (typeof o.id !== 'string' || typeof o.name !== 'string' || typeof o.text !== 'string') return null;
  if (o.path !== null && typeof o.path !== 'string') return null;
  return {
    key,
    id: o.id,
    path: o.path,
    name: o.name,
    text: o.text,
    // The older form kept no file facts: the recovery reads them from the file.
    encoding: 'utf-8',
    eol: 'lf',
    languageId: null,
    identity: null,
    mtimeMs: typeof o.mtimeMs === 'number' ? o.mtimeMs : null,
    size: null,
    anchor: 0,
    head: 0,
    tab: null,
    savedAt: typeof o.savedAt === 'number' ? o.savedAt : 0,
  };
}

/**
 * True when the snapshot should be offered: the file is gone, has changed,
 * or the snapshot is not older than the file's current time (a file saved
 * after its snapshot was taken needs none).
 */
export async function isStale(snap: SnapshotRecord, stat: (path: string) => Promise<StatResult>): Promise<boolean> {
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

/** The older snapshots to offer; unreadable or invalid slots are passed over. */
export async function legacySnapshots(
  kv: KeyValueStore,
  stat: (path: string) => Promise<StatResult>,
): Promise<SnapshotRecord[]> {
  const out: SnapshotRecord[] = [];
  for (let slot = 0; slot < SLOTS; slot++) {
    const key = PREFIX + slot;
    const value = await kv.get(key).catch(() => null);
    const snap = value === null || value === undefined ? null : parseSnapshot(value, key);
    if (snap && (await isStale(snap, stat))) out.push(snap);
  }
  return out;
}

export async function discardLegacy(kv: KeyValueStore, key: string): Promise<void> {
  await kv.set(key, null);
}
