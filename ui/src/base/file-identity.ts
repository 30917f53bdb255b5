// Which file a document's path named when it was last read or written, and
// the host's refusal to save over another one.
import type { FileIdentity } from './types';

/** How the host's refusal reads when the file at the path is not the one expected. */
export const CHANGED_ON_DISK = 'the file changed on disk since it was last read or written';

interface IdentityFacts {
  dev?: number | null;
  ino?: number | null;
  size?: number | null;
  mtimeMs?: number | null;
}

/** The identity in a host's answer; null when it does not give all of it (a browser). */
export function identityOf(facts: IdentityFacts): FileIdentity | null {
  const { dev, ino, size, mtimeMs } = facts;
  if (typeof dev !== 'number' || typeof ino !== 'number' || typeof size !== 'number' || typeof mtimeMs !== 'number')
    return null;
  return { dev, ino, size, mtimeMs };
}

export function sameIdentity(a: FileIdentity | null, b: FileIdentity | null): boolean {
  if (!a || !b) return a === b;
  return a.dev === b.dev && a.ino === b.ino && a.size === b.size && a.mtimeMs === b.mtimeMs;
}

/** Whether a failure is the host's refusal to write over a file changed on disk. */
export function isChangedOnDisk(err: unknown): boolean {
  const text = typeof err === 'string' ? err : err instanceof Error ? err.message : '';
  return text.includes(CHANGED_ON_DISK);
}
