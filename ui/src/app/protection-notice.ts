// The notice that unsaved text is not safe from a crash (its snapshot cannot
// be written). Unlike a toast it stays: until a snapshot succeeds, or until
// the user dismisses it; a new reason shows it again.
import { strings } from '../base/strings';
import type { Notice, Notices } from '../chrome/notices';

export function createProtectionNotice(notices: Pick<Notices, 'show'>): (failure: string | null) => void {
  let shown: { notice: Notice; failure: string } | null = null;
  return (failure) => {
    if (shown && shown.failure === failure) return;
    shown?.notice.close();
    shown =
      failure === null ? null : { notice: notices.show({ title: strings.snapshots.notProtected(failure) }), failure };
  };
}
