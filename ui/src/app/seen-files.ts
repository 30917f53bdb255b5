// Which state of its file each document's user has seen, and so which one a
// save of the document to its own path may write over: the file as last
// read or written, or a later state the user was shown (kept their text
// over it, or was told it was deleted). Anything else on disk refuses the
// save with a `DiskConflict`.
import type { DocumentRecord, ExpectedFile } from '../base/types';

/** A save refused because the file on disk is not the one the document last read or wrote. */
export class DiskConflict extends Error {
  constructor(
    readonly docId: string,
    message: string,
  ) {
    super(message);
  }
}

export interface SaveOptions {
  /** Writes whatever is at the path now: the user chose to overwrite it. */
  overwrite?: boolean;
}

export interface SeenFiles {
  acknowledge(id: string, seen: ExpectedFile): void;
  /** What a save of the document to its own path expects; nothing to check without an identity. */
  expected(doc: DocumentRecord): ExpectedFile | undefined;
  /** The document read or wrote its file again, or closed. */
  forget(id: string): void;
}

export function createSeenFiles(): SeenFiles {
  const acknowledged = new Map<string, ExpectedFile>();
  return {
    acknowledge: (id, seen) => void acknowledged.set(id, seen),
    expected: (doc) => acknowledged.get(doc.id) ?? doc.identity ?? undefined,
    forget: (id) => void acknowledged.delete(id),
  };
}
