// What follows an edit: the snapshot of the unsaved text, the autosave a
// few seconds after the last key, and the code-language guess of an untitled
// document; and what follows a save or a close: the snapshot and the timer
// go, or are armed again for text typed during the write.
import type { EditorState } from '@codemirror/state';
import type { DocumentRecord } from '../../base/types';
import type { Prefs } from '../prefs';
import { guessCodeLanguage } from '../../editor/language-detection';
import { DiskConflict, type DocumentStore } from '../documents';
import type { SnapshotStore } from '../snapshots';

/** Autosave writes this long after the last edit of a document. */
export const AUTOSAVE_DELAY_MS = 5000;
/** The code-language guess of an untitled document runs at most this often. */
export const GUESS_INTERVAL_MS = 1000;

export interface EditFollowUpOptions {
  /** The live preferences record (`autosave`, `overrides`). */
  prefs: Pick<Prefs, 'autosave' | 'overrides'>;
  docs: Pick<DocumentStore, 'getAll' | 'save' | 'loadedText' | 'adoptLanguage'>;
  workspace: {
    checkLiveSize(doc: DocumentRecord): void;
    /** The mounted editor's text, or null when the document has none. */
    editorText(id: string): string | null;
    /** The mounted editor's state, or null when the document has none. */
    editorState(id: string): EditorState | null;
  };
  snapshots: Pick<SnapshotStore, 'schedule' | 'clear'>;
  report(err: unknown): void;
  /**
   * An autosave found the file changed under it and wrote nothing: the
   * notice says so. True when nothing needs asking after all (the file is
   * back as the document knows it), and the autosave may go again.
   */
  changedOnDisk(id: string): Promise<boolean>;
  /** Clock in milliseconds, for the guess interval. */
  now(): number;
}

export interface EditFollowUp {
  afterEdit(id: string): void;
  scheduleAutosave(id: string): void;
  runAutosave(id: string): Promise<void>;
  documentSaved(id: string): void;
  documentClosed(id: string): void;
  /** Resolves once every snapshot removal asked for so far is written. */
  snapshotsCleared(): Promise<void>;
}

export function createEditFollowUp(options: EditFollowUpOptions): EditFollowUp {
  const { prefs, docs, workspace, snapshots, report, now } = options;
  const autosaveTimers = new Map<string, ReturnType<typeof setTimeout>>();
  const reportedFailures = new Set<string>();
  const lastGuessTimes = new Map<string, number>();
  // Documents whose snapshot or autosave an edit has armed: an edit that
  // brings the saved text back drops both, as a save would.
  const armed = new Set<string>();
  // Snapshot removals still being written; the quit waits for them so that a
  // completed quit leaves nothing to offer at the next start.
  const clearing = new Set<Promise<void>>();

  const find = (id: string) => docs.getAll().find((d) => d.id === id) ?? null;

  function cancelAutosave(id: string): void {
    const timer = autosaveTimers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    autosaveTimers.delete(id);
  }

  function clearSnapshot(id: string): void {
    const removal = snapshots.clear(id).catch(() => {});
    clearing.add(removal);
    void removal.then(() => clearing.delete(removal));
  }

  async function snapshotsCleared(): Promise<void> {
    while (clearing.size > 0) await Promise.all([...clearing]);
  }

  // Text typed while the write was under way is not on disk, so the store
  // left the document dirty: its snapshot and autosave are armed again for
  // that newer text instead of being dropped with the saved one.
  function documentSaved(id: string): void {
    reportedFailures.delete(id);
    const doc = find(id);
    if (doc?.dirty) {
      scheduleSnapshot(doc);
      if (prefs.autosave) scheduleAutosave(id);
      return;
    }
    armed.delete(id);
    clearSnapshot(id);
    cancelAutosave(id);
  }

  function documentClosed(id: string): void {
    armed.delete(id);
    clearSnapshot(id);
    cancelAutosave(id);
    reportedFailures.delete(id);
    lastGuessTimes.delete(id);
  }

  // Read when it is needed, not at every keystroke: the snapshot takes the
  // text that is current when it is written.
  const currentText = (id: string) => () => workspace.editorText(id) ?? docs.loadedText(id) ?? '';

  // Everything is read when the snapshot is written, not at every key: the
  // facts as they are then, the editor's text as it is then.
  function scheduleSnapshot(doc: DocumentRecord): void {
    const { id } = doc;
    snapshots.schedule(id, {
      meta: () => {
        const d = find(id) ?? doc;
        const main = workspace.editorState(id)?.selection.main;
        return {
          path: d.path,
          name: d.name,
          encoding: d.encoding,
          eol: d.eol,
          languageId: d.languageId,
          identity: d.identity,
          mtimeMs: d.mtimeMs,
          size: d.size,
          anchor: main?.anchor ?? 0,
          head: main?.head ?? 0,
          tab: Math.max(0, docs.getAll().indexOf(d)),
        };
      },
      doc: () => workspace.editorState(id)?.doc ?? null,
      text: currentText(id),
    });
  }

  function afterEdit(id: string): void {
    const doc = find(id);
    if (!doc) return;
    if (!doc.dirty) {
      if (armed.delete(id)) {
        clearSnapshot(id);
        cancelAutosave(id);
      }
      return;
    }
    armed.add(id);
    const text = currentText(id);
    scheduleSnapshot(doc);
    if (prefs.autosave) scheduleAutosave(id);
    const last = lastGuessTimes.get(id);
    const time = now();
    if (last === undefined || time - last >= GUESS_INTERVAL_MS) {
      lastGuessTimes.set(id, time);
      const hasPath = doc.path !== null;
      const overridden = Object.prototype.hasOwnProperty.call(prefs.overrides, doc.path ?? doc.name);
      // Only untitled Markdown without a chosen language is ever guessed;
      // other documents need not build their text for it.
      if (!hasPath && !overridden && doc.languageId === 'markdown') {
        const guessed = guessCodeLanguage({ languageId: doc.languageId, hasPath, overridden, text: text() });
        if (guessed) docs.adoptLanguage(id, guessed);
      }
    }
    workspace.checkLiveSize(doc);
  }

  function scheduleAutosave(id: string): void {
    cancelAutosave(id);
    autosaveTimers.set(
      id,
      setTimeout(() => {
        autosaveTimers.delete(id);
        void runAutosave(id);
      }, AUTOSAVE_DELAY_MS),
    );
  }

  async function runAutosave(id: string): Promise<void> {
    if (!prefs.autosave) return;
    const doc = find(id);
    // Untitled and recovered documents are never written without the user,
    // nor a file deleted on disk made again.
    if (!doc || !doc.dirty || doc.path === null || doc.missing) return;
    try {
      try {
        await docs.save(id);
      } catch (err) {
        // Another program's change is never written over unasked: the host
        // refused, and the user chooses between the two texts first.
        if (!(err instanceof DiskConflict) || !(await options.changedOnDisk(id))) throw err;
        await docs.save(id);
      }
      reportedFailures.delete(id);
    } catch (err) {
      if (err instanceof DiskConflict) return;
      // One toast per run of failures: typing on must not repeat it at every pause.
      if (reportedFailures.has(id)) return;
      reportedFailures.add(id);
      report(err);
    }
  }

  return { afterEdit, scheduleAutosave, runAutosave, documentSaved, documentClosed, snapshotsCleared };
}
