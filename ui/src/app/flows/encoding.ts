// A document's encoding and line endings changed by the user: reading the
// file again in another encoding (asking first when that loses unsaved
// changes), converting to another form as an undoable edit, saving in an
// encoding picked, and the question a save asks when the encoding cannot hold
// a character typed: which encodings that do hold the whole text to save in.
import { UTF_ENCODINGS, encodingName, isEncoding } from '../../base/encodings';
import { errorText } from '../../base/names';
import { strings } from '../../base/strings';
import type { DocumentRecord, Encoding, Eol } from '../../base/types';
import { askOrConfirm, type HostBridge } from '../bridge';
import { isLocked, type DocumentStore } from '../documents';

/** How the host's failure text starts when an encoding cannot hold a character. */
export const UNENCODABLE = 'the text has characters that ';

/** The host's answer to whether an encoding holds a text. */
interface EncodingCheck {
  holds: boolean;
  reason?: string;
  fitting?: string[];
}

export interface EncodingFlowOptions {
  docs: Pick<DocumentStore, 'getActive' | 'reopen'>;
  workspace: {
    /** The mounted editor's text, or null when the document has none. */
    editorText(id: string): string | null;
    replaceEditor(id: string): void;
    /** Converts the active editor's form as one undo step; false when nothing changed. */
    convertActive(change: { encoding?: Encoding; eol?: Eol }): boolean;
  };
  bridge: HostBridge | null;
  /** Saves the active document as the save command does. */
  save(): Promise<void>;
  confirm(text: string): boolean;
  toast(text: string): void;
  report(err: unknown): void;
}

export interface EncodingFlows {
  reopenWithEncoding(encoding: Encoding): Promise<void>;
  convertForm(change: { encoding?: Encoding; eol?: Eol }): void;
  /**
   * Save with Encoding: converts the active document (one undo step) and
   * saves it; an encoding that cannot hold the text asks first.
   */
  saveWithEncoding(encoding: Encoding): Promise<void>;
  /**
   * After a failed save: when the encoding could not hold a character, asks
   * which encoding that holds the text to save in instead and converts the
   * document to it: 'retry' then, 'declined' when the user cancels, null for
   * another failure.
   */
  offerEncodings(doc: DocumentRecord, err: unknown): Promise<'retry' | 'declined' | null>;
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

  /** The host's word on whether the encoding holds the document's text; null where it cannot say. */
  async function check(doc: DocumentRecord, encoding: Encoding): Promise<EncodingCheck | null> {
    const text = workspace.editorText(doc.id);
    if (!bridge || text === null) return null;
    try {
      return await bridge.invoke<EncodingCheck>('check_encoding', { content: text, encoding });
    } catch {
      return null;
    }
  }

  /**
   * Which encoding to save in instead, of those that hold the whole text
   * (the document's kin first) and UTF-8; null when the user cancels.
   */
  async function askEncoding(doc: DocumentRecord, reason: string, fitting: Encoding[]): Promise<Encoding | null> {
    if (!bridge || fitting.length === 0)
      return (await ask(t.unencodable(doc.name, reason), t.saveAsUtf8)) ? 'utf-8' : null;
    const choices: Encoding[] = [...fitting, 'utf-8'];
    const buttons = [...choices.map((e) => t.saveIn(encodingName(e))), t.cancel];
    // The host answers with the chosen button's index, null when the box was dismissed.
    const index = await bridge.invoke<number | null>('dialog.message', {
      title: t.dialogTitle,
      message: t.unencodableChoice(doc.name, reason),
      kind: 'warning',
      buttons,
    });
    return typeof index === 'number' ? (choices[index] ?? null) : null;
  }

  function fittingOf(answer: EncodingCheck | null): Encoding[] {
    return (answer?.fitting ?? []).filter(isEncoding);
  }

  async function offerEncodings(doc: DocumentRecord, err: unknown): Promise<'retry' | 'declined' | null> {
    const reason = errorText(err);
    const at = reason.indexOf(UNENCODABLE);
    if (at < 0 || doc.encoding === 'utf-8' || docs.getActive() !== doc) return null;
    const answer = await check(doc, doc.encoding);
    const chosen = await askEncoding(doc, reason.slice(at), fittingOf(answer));
    if (chosen === null) return 'declined';
    workspace.convertActive({ encoding: chosen });
    // The editor's conversion reaches the store at once.
    return docs.getActive()?.encoding === chosen ? 'retry' : null;
  }

  async function saveWithEncoding(encoding: Encoding): Promise<void> {
    const doc = docs.getActive();
    if (!doc) return;
    if (isLocked(doc)) {
      convertForm({ encoding });
      return;
    }
    let target: Encoding | null = encoding;
    // The Unicode forms hold every text.
    const answer = UTF_ENCODINGS.includes(encoding) ? null : await check(doc, encoding);
    if (answer && !answer.holds) target = await askEncoding(doc, answer.reason ?? '', fittingOf(answer));
    if (target === null || docs.getActive() !== doc) return;
    workspace.convertActive({ encoding: target });
    await options.save();
  }

  return { reopenWithEncoding, convertForm, saveWithEncoding, offerEncodings };
}
