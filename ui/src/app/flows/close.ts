// Closing a document, and the question asked before unsaved changes are lost:
// the host's message box with Save, Don't Save and Cancel, or two confirm
// boxes in a browser.
import { afterPaint } from '../../base/paint';
import { strings } from '../../base/strings';
import { windowConfirm, type HostBridge } from '../bridge';
import type { DocumentStore, UnsavedChoice } from '../documents';

export interface UnsavedQuestionOptions {
  /** The host's bridge, or null in a plain browser. */
  bridge: HostBridge | null;
  /** The page's confirm box; the window's by default. */
  confirm?(text: string): boolean;
}

export function createUnsavedQuestion(options: UnsavedQuestionOptions): (name: string) => Promise<UnsavedChoice> {
  const { bridge } = options;
  const t = strings.documents;
  const confirmBox = options.confirm ?? windowConfirm;
  return async function confirmUnsaved(name: string): Promise<UnsavedChoice> {
    const message = t.confirmUnsaved(name);
    if (bridge) {
      const buttons = [t.save, t.dontSave, t.cancel];
      // The host answers with the chosen button's index, null when the box was dismissed.
      const index = await bridge.invoke<number | null>('dialog.message', {
        title: t.dialogTitle,
        message,
        kind: 'warning',
        buttons,
      });
      const label = typeof index === 'number' ? buttons[index] : undefined;
      if (label === t.save) return 'save';
      if (label === t.dontSave) return 'discard';
      return 'cancel';
    }
    // The document asked about was just brought to the front; a browser's
    // box stops the page from drawing, so it is drawn first.
    await afterPaint();
    if (confirmBox(message)) return 'save';
    return confirmBox(t.closeWithoutSaving(name)) ? 'discard' : 'cancel';
  };
}

export interface Closing {
  closeActive(): Promise<void>;
  /** Closes one document by id (a tab's close button). */
  closeDocument(id: string): Promise<void>;
}

export function createClosing(
  docs: Pick<DocumentStore, 'getActive' | 'close'>,
  report: (err: unknown) => void,
): Closing {
  async function closeDocument(id: string): Promise<void> {
    try {
      await docs.close(id);
    } catch (err) {
      report(err);
    }
  }

  async function closeActive(): Promise<void> {
    const doc = docs.getActive();
    if (doc) await closeDocument(doc.id);
  }

  return { closeActive, closeDocument };
}
