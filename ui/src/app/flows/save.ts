// Save, Save As and Share of the active document. A read-only document only
// says so; "Saved" is shown only when the text on disk is the text on screen.
// A save the encoding cannot hold may go again in another encoding the user picks.
import { strings } from '../../base/strings';
import type { DocumentRecord, Platform } from '../../base/types';
import { DiskConflict, isReadOnly, saveFolder, suggestedSaveName, type DocumentStore } from '../documents';

export interface SavingOptions {
  platform: Pick<Platform, 'pickSave' | 'shareDocument'>;
  docs: Pick<DocumentStore, 'getActive' | 'save' | 'saveAs'>;
  toast(text: string): void;
  report(err: unknown): void;
  /**
   * After a failed save: 'retry' when the document was converted and the
   * save should go again, 'declined' when the user kept it as it was, null
   * for any other failure.
   */
  offerEncodings?(doc: DocumentRecord, err: unknown): Promise<'retry' | 'declined' | null>;
  /** After a save refused over a change on disk: true to write over it. */
  changedOnDisk?(doc: DocumentRecord): Promise<boolean>;
}

export interface Saving {
  saveActive(): Promise<void>;
  /** Saves one document as Save does (a notice's Save). */
  saveDocument(doc: DocumentRecord): Promise<void>;
  saveActiveAs(): Promise<void>;
  shareActive(): Promise<void>;
}

export function createSaving({ platform, docs, toast, report, offerEncodings, changedOnDisk }: SavingOptions): Saving {
  const t = strings.documents;

  // The active document when it may be saved; a read-only one only says so.
  function savableActive(): DocumentRecord | null {
    const doc = docs.getActive();
    if (doc && isReadOnly(doc)) {
      toast(t.readOnly);
      return null;
    }
    if (doc?.inexact) {
      toast(strings.commands.lockedForm(doc.name));
      return null;
    }
    return doc;
  }

  // The save itself; a file changed on disk meanwhile is asked about, and
  // written over only when the user says so.
  async function saveGuarded(doc: DocumentRecord): Promise<boolean> {
    try {
      await docs.save(doc.id);
      return true;
    } catch (err) {
      if (!(err instanceof DiskConflict) || !changedOnDisk) throw err;
      if (!(await changedOnDisk(doc))) return false;
      await docs.save(doc.id, { overwrite: true });
      return true;
    }
  }

  async function saveActive(): Promise<void> {
    const doc = savableActive();
    if (!doc) return;
    await saveDocument(doc);
  }

  async function saveDocument(doc: DocumentRecord): Promise<void> {
    let written = false;
    try {
      written = await saveGuarded(doc);
    } catch (err) {
      const offered = (await offerEncodings?.(doc, err)) ?? null;
      if (offered !== 'retry') {
        if (offered === null) report(err);
        return;
      }
      try {
        written = await saveGuarded(doc);
      } catch (again) {
        report(again);
        return;
      }
    }
    // A cancelled save dialog leaves an untitled document without a path;
    // keys typed during the write leave it dirty, and then it is not saved;
    // a save given up over a change on disk wrote nothing.
    if (written && doc.path !== null && !doc.dirty) toast(t.saved);
  }

  async function saveActiveAs(): Promise<void> {
    const doc = savableActive();
    if (!doc) return;
    try {
      const target = await platform.pickSave(suggestedSaveName(doc), 'text', saveFolder(doc));
      if (target === null) return;
      try {
        await docs.saveAs(doc.id, target);
      } catch (err) {
        const offered = (await offerEncodings?.(doc, err)) ?? null;
        if (offered === 'declined') return;
        if (offered === null) throw err;
        await docs.saveAs(doc.id, target);
      }
    } catch (err) {
      report(err);
      return;
    }
    if (!doc.dirty) toast(t.saved);
  }

  async function shareActive(): Promise<void> {
    const doc = docs.getActive();
    if (!doc || doc.path === null) return;
    try {
      await platform.shareDocument(doc.path);
    } catch (err) {
      report(err);
    }
  }

  return { saveActive, saveDocument, saveActiveAs, shareActive };
}
