// Quitting: every open document is closed, and the host is told to end
// only when none was cancelled and every snapshot removal is on disk. With
// several unsaved documents one question covers them all; with one, it is
// the question a close asks.
import type { HostBridge } from '../bridge';
import type { DocumentStore, UnsavedChoice } from '../documents';
import type { SnapshotStore } from '../snapshots';
import type { QuitChoice } from './quit-question';

const ANSWERS: Record<Exclude<QuitChoice, 'cancel'>, UnsavedChoice | undefined> = {
  saveAll: 'save',
  discardAll: 'discard',
  // Each document asks its own question.
  choose: undefined,
};

export interface QuitOptions {
  docs: Pick<DocumentStore, 'getAll' | 'close'>;
  /** The question about several unsaved documents, given their names. */
  askAboutUnsaved?(names: readonly string[]): Promise<QuitChoice>;
  snapshots: Pick<SnapshotStore, 'flush'>;
  /** Resolves once every snapshot removal asked for so far is written. */
  snapshotsCleared(): Promise<void>;
  bridge: HostBridge | null;
  report(err: unknown): void;
  /** The last session: written as quitting begins, and not changed by its closes unless the quit is cancelled. */
  session?: { hold(): Promise<void>; release(): void };
}

export function createQuit({
  docs,
  askAboutUnsaved,
  snapshots,
  snapshotsCleared,
  bridge,
  report,
  session,
}: QuitOptions): () => Promise<void> {
  let quitRunning = false;

  return async function requestQuit(): Promise<void> {
    // Quit, the close button and the system can all ask while the first
    // request still waits for an answer; one set of questions is enough.
    if (quitRunning) return;
    quitRunning = true;
    let ended = false;
    try {
      try {
        await snapshots.flush();
      } catch {
        // the close questions below still protect every unsaved text
      }
      try {
        await session?.hold();
      } catch {
        // the session of the last change stays
      }
      const all = docs.getAll();
      const ids = all.map((d) => d.id);
      const unsaved = all.filter((d) => d.dirty);
      let answer: UnsavedChoice | undefined;
      if (unsaved.length > 1 && askAboutUnsaved) {
        let choice: QuitChoice;
        try {
          choice = await askAboutUnsaved(unsaved.map((d) => d.name));
        } catch (err) {
          report(err);
          return;
        }
        if (choice === 'cancel') return;
        answer = ANSWERS[choice];
      }
      // A document changed while the question was up is asked about on its own.
      const answered = new Set(unsaved.map((d) => d.id));
      for (const id of ids) {
        let result;
        try {
          result = await docs.close(id, answered.has(id) ? answer : undefined);
        } catch (err) {
          report(err);
          return;
        }
        if (result === 'cancelled') return;
      }
      // Every close removes its snapshot; those removals must be on disk
      // before the process ends, or the next start offers them as lost work.
      await snapshotsCleared();
      try {
        await bridge?.invoke('quit_app');
        ended = bridge !== null;
      } catch (err) {
        report(err);
      }
    } finally {
      quitRunning = false;
      if (!ended) session?.release();
    }
  };
}
