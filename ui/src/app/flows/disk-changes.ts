// Files changed by another program: checked when the window comes back, taken
// over silently when the page holds no unsaved text, asked about otherwise.
import { strings } from '../../base/strings';
import type { DocumentRecord, Platform } from '../../base/types';
import { askOrConfirm, type HostBridge } from '../bridge';
import type { DocumentStore } from '../documents';

export type ConflictChoice = 'reload' | 'keep';

export interface DiskChangesOptions {
  platform: Pick<Platform, 'isMobile' | 'statDocument'>;
  docs: Pick<DocumentStore, 'getActive' | 'registerExternalCheck' | 'keepExternal' | 'applyEdit' | 'close'>;
  workspace: { editorText(id: string): string | null };
  bridge: HostBridge | null;
  confirm(text: string): boolean;
  report(err: unknown): void;
  openPath(path: string): Promise<void>;
}

export interface DiskChanges {
  checkExternalChange(): Promise<void>;
  reloadFromDisk(doc: DocumentRecord): Promise<void>;
  conflictPrompt(name: string): Promise<ConflictChoice>;
}

export function createDiskChanges(options: DiskChangesOptions): DiskChanges {
  const { platform, docs, workspace, bridge, report } = options;
  const t = strings.documents;
  let checkRunning = false;

  async function conflictPrompt(name: string): Promise<ConflictChoice> {
    const message = t.changedOnDisk(name);
    const reload = await askOrConfirm(
      bridge,
      { title: t.dialogTitle, message, okLabel: t.reload, cancelLabel: t.keepMine },
      (text) => options.confirm(text),
    );
    return reload ? 'reload' : 'keep';
  }

  async function checkExternalChange(): Promise<void> {
    if (platform.isMobile) return;
    // The question's own dialog takes the focus and gives it back when it
    // closes; that focus must not ask the same question a second time.
    if (checkRunning) return;
    const doc = docs.getActive();
    if (!doc || doc.path === null) return;
    const { path, mtimeMs } = doc;
    checkRunning = true;
    try {
      let disk;
      try {
        disk = await platform.statDocument(path);
      } catch {
        return; // tried again at the next focus
      }
      // A save that ended while the stat was under way (Save As, coming back
      // from its dialog, moves the document) makes the answer stale: it
      // describes the old file, or the file before the save.
      if (doc.path !== path || doc.mtimeMs !== mtimeMs) return;
      // A deleted file is not reported: the next save writes it again.
      if (!disk || !disk.exists || typeof disk.mtimeMs !== 'number') return;
      const diskTime = disk.mtimeMs;
      const state = docs.registerExternalCheck(doc.id, diskTime);
      if (state === 'changed') {
        await reloadFromDisk(doc);
      } else if (state === 'conflict') {
        const choice = await conflictPrompt(doc.name);
        if (choice === 'reload') await reloadFromDisk(doc);
        else docs.keepExternal(doc.id, diskTime);
      }
    } catch (err) {
      report(err);
    } finally {
      checkRunning = false;
    }
  }

  async function reloadFromDisk(doc: DocumentRecord): Promise<void> {
    const path = doc.path;
    if (path === null) return;
    // Clean first, so that the close below does not ask.
    docs.applyEdit(doc.id, workspace.editorText(doc.id) ?? '', false);
    try {
      if ((await docs.close(doc.id)) !== 'closed') return;
    } catch (err) {
      report(err);
      return;
    }
    await options.openPath(path);
  }

  return { checkExternalChange, reloadFromDisk, conflictPrompt };
}
