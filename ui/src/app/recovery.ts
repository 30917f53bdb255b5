// Recovery at start-up: the snapshots left over from a run that did not end
// normally are offered for restoring, and restored as new dirty documents.

import { errorText } from '../base/names';
import { strings } from '../base/strings';
import type { SnapshotRecord } from '../base/types';
import { askOrConfirm, hostBridge } from './bridge';
import type { SnapshotStore } from './snapshots';

export type RecoveryAnswer = 'restore' | 'discard';

/** Asks whether to restore the recovered texts of the given documents. */
export async function recoveryPrompt(names: string[]): Promise<RecoveryAnswer> {
  const s = strings.snapshots;
  const message = names.length === 1 ? s.recoveryOne(names[0]) : s.recoveryMany(names.length);
  const restore = await askOrConfirm(hostBridge(), {
    title: s.recoveryTitle,
    message,
    okLabel: s.restore,
    cancelLabel: s.discard,
  });
  return restore ? 'restore' : 'discard';
}

export interface RecoveryOptions {
  snapshots: Pick<SnapshotStore, 'listStale' | 'drop' | 'flush'>;
  /** The document store's `newRecovered`: opens a snapshot as a new, active, dirty document. */
  newRecovered: (snapshot: SnapshotRecord) => unknown;
  showToast: (text: string) => void;
}

/**
 * Offers the snapshots left over from an earlier run. They are removed before
 * any recovered document exists, because the new run's document ids may
 * repeat the old ones. The texts are in memory by then: a removal that fails
 * is reported, but Restore still opens every one of them, since the removals
 * that did succeed leave no other copy. Resolves with the answer, or null
 * when nothing was offered.
 */
export async function offerRecovery(options: RecoveryOptions): Promise<RecoveryAnswer | null> {
  const { snapshots, newRecovered, showToast } = options;
  let stale: SnapshotRecord[];
  let answer: RecoveryAnswer;
  try {
    stale = await snapshots.listStale();
    if (stale.length === 0) return null;
    answer = await recoveryPrompt(stale.map((snap) => snap.name));
  } catch (err) {
    showToast(errorText(err));
    return null;
  }
  let failure: unknown = null;
  for (const snap of stale) {
    try {
      await snapshots.drop(snap.id);
    } catch (err) {
      failure ??= err;
    }
  }
  if (answer === 'restore') {
    for (const snap of stale) {
      try {
        await newRecovered(snap);
      } catch (err) {
        failure ??= err;
      }
    }
    try {
      await snapshots.flush();
    } catch (err) {
      failure ??= err;
    }
    if (failure === null) showToast(strings.snapshots.restored);
  }
  if (failure !== null) showToast(errorText(failure));
  return answer;
}
