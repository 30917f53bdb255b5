// A document's encoding and line endings changed by the user: reading the
// file again in another encoding (asking first when that loses unsaved
// changes), converting to another form as an undoable edit, and the question
// a save asks when the encoding cannot hold a character typed.
import { encodingName } from '../../base/encodings';
import { errorText } from '../../base/names';
import { strings } from '../../base/strings';
import type { DocumentRecord, Encoding, Eol } from '../../base/types';
import { askOrConfirm, type HostBridge } from '../bridge';
import { isLocked, type DocumentStore } from '../documents';

/** How the host's failure text starts when an encoding cannot hold a character. */
export const UNENCODABLE = 'the text has characters that ';

export interface EncodingFlowOptions {
  docs: Pick<DocumentStore, 'getActive' | 'reopen'>;
  workspace: {
    replaceEditor(id: string): void;
    /** Converts the active editor's form as one undo step; false when nothing changed. */
    convertActive(change: { encoding?: Encoding; eol?: Eol }): boolean;
  };
  bridge: HostBridge | null;
  confirm(text: string): boolean;
  toast(text: string): void;
  report(err: unknown): void;
}

export interface EncodingFlows {
  reopenWithEncoding(encoding: Encoding): Promise<void>;
  convertForm(change: { encoding?: Encoding; eol?: Eol }): void;
  /**
   * After a failed save: when the encoding could not hold a character, asks
   * whether to save as UTF-8 instead and, if so, converts the document:
   * 'retry' then, 'declined' when the user cancels, null for another failure.
   */
  offerUtf8(doc: DocumentRecord, err: unknown): Promise<'retry' | 'declined' | null>;
}

export function createEncodingFlows(options: EncodingFlowOptions): EncodingFlows {
  const { docs, workspace, bridge, toast, report } = options;
  const t = strings.documents;

  const ask = (message: string, okLabel: string): Promise<boolean> =>
    askOrConfirm(bridge, { title: t.dialogTitle, message, okLabel, cancelLabel: t.cancel }, options.confirm);

  async function reopenWithEncoding(encoding: Encoding): Promise<void> {
    const doc = docs.getActive();
    if (!doc) return;
    if (doc.path === null) {
      toast(strings.commands.notOnDisk(doc.name));
      return;
    }
    if (doc.dirty && !(await ask(t.reopenUnsaved(doc.name, encodingName(encoding)), t.reopen))) return;
    try {
      await docs.reopen(doc.id, encoding);
    } catch (err) {
      report(err);
      return;
    }
    workspace.replaceEditor(doc.id);
  }

  function convertForm(change: { encoding?: Encoding; eol?: Eol }): void {
    const doc = docs.getActive();
    if (!doc) return;
    // A text not read exactly stays as it is until it is read again.
    if (isLocked(doc)) {
      toast(
        doc.opening
          ? strings.documents.stillOpening(doc.name)
          : doc.inexact
            ? strings.commands.lockedForm(doc.name)
            : strings.workspace.readOnly,
      );
      return;
    }
    workspace.convertActive(change);
  }

  async function offerUtf8(doc: DocumentRecord, err: unknown): Promise<'retry' | 'declined' | null> {
    const reason = errorText(err);
    const at = reason.indexOf(UNENCODABLE);
    if (at < 0 || doc.encoding === 'utf-8' || docs.getActive() !== doc) return null;
    if (!(await ask(t.unencodable(doc.name, reason.slice(at)), t.saveAsUtf8))) return 'declined';
    workspace.convertActive({ encoding: 'utf-8' });
    // The editor's conversion reaches the store at once.
    return docs.getActive()?.encoding === 'utf-8' ? 'retry' : null;
  }

  return { reopenWithEncoding, convertForm, offerUtf8 };
}
