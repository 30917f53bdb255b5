// Several files opened as one batch: a window of reads under way side by
// side, each taken in the order the paths came in, a failure kept without
// stopping the others. The store supplies the reading and the taking in.
import type { DocumentRecord } from '../base/types';

/** Reads of a batch under way at once: enough to keep the host's file worker busy. */
export const BATCH_READS = 12;

export interface BatchRoad<W> {
  /** Open already, or being opened: joined instead of read twice. */
  known(path: string): boolean;
  /** The whole read of a file (with what else a document needs from disk). */
  read(path: string): Promise<W>;
  /** The open document of a path, if there is one. */
  find(path: string): DocumentRecord | undefined;
  /** A read taken in as a new document. */
  add(path: string, whole: W): DocumentRecord;
  /** The single open's road, for a path that was being opened when the batch began. */
  open(path: string): Promise<DocumentRecord>;
  /** An open document asked for again comes to the front. */
  front(doc: DocumentRecord): void;
  /** How many of the paths are done. */
  progress(done: number, total: number): void;
}

export interface BatchResult {
  opened: DocumentRecord[];
  /** The index into the paths of each opened document. */
  openedAt: number[];
  failures: unknown[];
}

export async function openBatch<W>(paths: readonly string[], road: BatchRoad<W>): Promise<BatchResult> {
  const result: BatchResult = { opened: [], openedAt: [], failures: [] };
  const reads: Promise<W | null>[] = [];
  const start = (i: number) => {
    const path = paths[i];
    const started = road.known(path) || paths.indexOf(path) < i ? Promise.resolve(null) : road.read(path);
    started.catch(() => {}); // taken in order below
    reads.push(started);
  };
  for (let i = 0; i < paths.length; i++) {
    while (reads.length < Math.min(paths.length, i + BATCH_READS)) start(reads.length);
    const path = paths[i];
    try {
      const whole = await reads[i];
      const existing = road.find(path);
      let doc: DocumentRecord;
      if (existing) {
        road.front(existing);
        doc = existing;
      } else {
        doc = whole ? road.add(path, whole) : await road.open(path);
      }
      result.opened.push(doc);
      result.openedAt.push(i);
    } catch (err) {
      result.failures.push(err);
    }
    road.progress(i + 1, paths.length);
  }
  return result;
}
