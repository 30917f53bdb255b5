// The one question asked when quitting with several unsaved documents: the
// host's message box listing them, with Save All, Discard All, Choose… (a
// question per document, as a single close asks) and Cancel; two confirm
// boxes in a browser.
import { afterPaint } from '../../base/paint';
import { strings } from '../../base/strings';
import { windowConfirm, type HostBridge } from '../bridge';

export type QuitChoice = 'saveAll' | 'discardAll' | 'choose' | 'cancel';

export interface QuitQuestionOptions {
  /** The host's bridge, or null in a plain browser. */
  bridge: HostBridge | null;
  /** The page's confirm box; the window's by default. */
  confirm?(text: string): boolean;
}

export function createQuitQuestion(options: QuitQuestionOptions): (names: readonly string[]) => Promise<QuitChoice> {
  const { bridge } = options;
  const t = strings.documents;
  const confirmBox = options.confirm ?? windowConfirm;
  return async function askAboutUnsaved(names: readonly string[]): Promise<QuitChoice> {
    const message = t.quitUnsaved(names.length);
    if (bridge) {
      const buttons: Array<[string, QuitChoice]> = [
        [t.saveAll, 'saveAll'],
        [t.discardAll, 'discardAll'],
        [t.choose, 'choose'],
        [t.cancel, 'cancel'],
      ];
      // The host answers with the chosen button's index, null when the box was dismissed.
      const index = await bridge.invoke<number | null>('dialog.message', {
        title: t.dialogTitle,
        message,
        kind: 'warning',
        buttons: buttons.map(([label]) => label),
        items: [...names],
      });
      return (typeof index === 'number' && buttons[index]?.[1]) || 'cancel';
    }
    // A browser's box stops the page from drawing: what was last shown is drawn first.
    await afterPaint();
    if (confirmBox(`${message}\n\n${t.quitUnsavedList(names)}`)) return 'saveAll';
    return confirmBox(t.quitWithoutSaving(names.length)) ? 'discardAll' : 'cancel';
  };
}
