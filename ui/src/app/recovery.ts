// Recovery at start-up: the snapshots left over from a run that did not end
// normally are offered for restoring, and restored in place: each document
// at its own path, in its own encoding and line endings, dirty, at its place
// among the tabs and with its cursor. A file changed on disk since its
// snapshot's text was based on it is named, and the user keeps either text.

import type { EditorView } from '@codemirror/view';
import { errorText } from '../base/names';
import { strings } from '../base/strings';
import { identityOf, sameIdentity } from '../base/file-identity';
import type { DocumentRecord, ExpectedFile, ReadResult, SnapshotRecord, StatResult } from '../base/types';
import { askOrConfirm, hostBridge, type HostBridge } from './bridge';
import type { SnapshotStore } from './snapshots';

export type RecoveryAnswer = 'restore' | 'discard';

/** Asks whether to restore the recovered texts of the given documents. */
export async function recoveryPrompt(
  names: string[],
  bridge: HostBridge | null = hostBridge(),
): Promise<RecoveryAnswer> {
  const s = strings.snapshots;
  const message = names.length === 1 ? s.recoveryOne(names[0]) : s.recoveryMany(names.length);
  const restore = await askOrConfirm(bridge, {
    title: s.recoveryTitle,
    message,
    okLabel: s.restore,
    cancelLabel: s.discard,
  });
  return restore ? 'restore' : 'discard';
}

/** Whether the file is another one, or changed, since the snapshot's text was based on it. */
export function changedSince(snap: SnapshotRecord, disk: StatResult): boolean {
  if (!disk.exists) return false; // nothing to choose: the recovered text is all there is
  const now = identityOf(disk);
  if (snap.identity && now) return !sameIdentity(snap.identity, now);
  return snap.mtimeMs === null || disk.mtimeMs !== snap.mtimeMs;
}

export interface RecoveryOptions {
  snapshots: Pick<SnapshotStore, 'listStale' | 'discard' | 'flush' | 'unprotected'>;
  docs: {
    getAll(): DocumentRecord[];
    newRecovered(snapshot: SnapshotRecord, at?: number): DocumentRecord;
    open(path: string): Promise<DocumentRecord>;
    setActive(id: string): void;
    /** The user kept the recovered text over the file's: a save need not ask again. */
    acknowledge(id: string, seen: ExpectedFile): void;
  };
  /** The file's state now; fails like the platform's stat. */
  stat(path: string): Promise<StatResult>;
  /** Reads a file, for the form of a snapshot of the older kind that did not keep it. */
  read(path: string): Promise<ReadResult>;
  /** Puts a restored document's cursor where it was. */
  placeCursor(id: string, anchor: number, head: number): void;
  /** Puts the recovered text into a document that is open already, as one edit. */
  replaceText(id: string, text: string): void;
  showToast(text: string): void;
  bridge?: HostBridge | null;
}

/** The two edits a restore makes in an editor, over the workspace's editors. */
export function editorEdits(
  editorFor: (id: string) => { view: EditorView } | null,
): Pick<RecoveryOptions, 'placeCursor' | 'replaceText'> {
  return {
    placeCursor(id, anchor, head) {
      const view = editorFor(id)?.view;
      if (!view) return;
      const length = view.state.doc.length;
      view.dispatch({
        selection: { anchor: Math.min(anchor, length), head: Math.min(head, length) },
        scrollIntoView: true,
      });
    },
    replaceText(id, text) {
      const view = editorFor(id)?.view;
      view?.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    },
  };
}

/** A snapshot of the older form kept no file facts: they are the file's. */
async function withForm(snap: SnapshotRecord, read: RecoveryOptions['read']): Promise<SnapshotRecord> {
  if (snap.languageId !== null || snap.path === null) return snap;
  try {
    const file = await read(snap.path);
    return { ...snap, encoding: file.encoding, eol: file.eol, size: file.size };
  } catch {
    return snap;
  }
}

/** Restores one snapshot, or opens the file's own text when the user chooses that. */
async function restoreOne(options: RecoveryOptions, snap: SnapshotRecord): Promise<void> {
  const { docs, bridge } = options;
  const s = strings.snapshots;
  let disk: StatResult | null = null;
  if (snap.path !== null) {
    disk = await options.stat(snap.path).catch(() => null);
    if (disk && changedSince(snap, disk)) {
      const keep = await askOrConfirm(bridge ?? hostBridge(), {
        title: s.recoveryTitle,
        message: s.changedSince(snap.name),
        okLabel: s.keepRecovered,
        cancelLabel: s.useDisk,
      });
      if (!keep) {
        await docs.open(snap.path);
        return;
      }
    } else disk = null;
  }
  const open = snap.path === null ? undefined : docs.getAll().find((d) => d.path === snap.path);
  let doc: DocumentRecord;
  if (open) {
    docs.setActive(open.id);
    options.replaceText(open.id, snap.text);
    doc = open;
  } else {
    doc = docs.newRecovered(await withForm(snap, options.read), snap.tab ?? undefined);
  }
  const seen = disk ? identityOf(disk) : null;
  if (seen) docs.acknowledge(doc.id, seen);
  options.placeCursor(doc.id, snap.anchor, snap.head);
}

/**
 * Offers the snapshots left over from an earlier run. Restored ones are
 * written again as this run's snapshots before the old ones are removed, so
 * that a crash in between offers them once more instead of losing them; a
 * restore whose new snapshots could not be written keeps the old ones.
 * Resolves with the answer, or null when nothing was offered.
 */
export async function offerRecovery(options: RecoveryOptions): Promise<RecoveryAnswer | null> {
  const { snapshots, showToast } = options;
  let stale: SnapshotRecord[];
  let answer: RecoveryAnswer;
  try {
    stale = await snapshots.listStale();
    if (stale.length === 0) return null;
    answer = await recoveryPrompt(
      stale.map((snap) => snap.name),
      options.bridge === undefined ? hostBridge() : options.bridge,
    );
  } catch (err) {
    showToast(errorText(err));
    return null;
  }
  let failure: unknown = null;
  if (answer === 'restore') {
    // In their old tab order; those without a known place after them, oldest first.
    const order = [...stale].sort((a, b) => (a.tab ?? Infinity) - (b.tab ?? Infinity));
    for (const snap of order) {
      try {
        await restoreOne(options, snap);
      } catch (err) {
        failure ??= err;
      }
    }
    try {
      await snapshots.flush();
      const unwritten = snapshots.unprotected();
      if (unwritten !== null) failure ??= unwritten;
    } catch (err) {
      failure ??= err;
    }
  }
  if (failure === null) {
    for (const snap of stale) {
      try {
        await snapshots.discard(snap.key);
      } catch (err) {
        failure ??= err;
      }
    }
  }
  if (failure === null && answer === 'restore') showToast(strings.snapshots.restored);
  if (failure !== null) showToast(errorText(failure));
  return answer;
}
