// Files changed by another program. Every open document's file is watched
// (and looked at again when the window comes back): a clean document takes
// the new text in place, a dirty one gets a notice in its view and keeps
// its text until the user chooses, a deleted file is said so. A save that
// finds the file changed under it asks before anything is written.
import { errorText } from '../../base/names';
import { identityOf, sameIdentity } from '../../base/file-identity';
import { strings } from '../../base/strings';
import type { DocumentRecord, ExpectedFile, FileIdentity, Platform } from '../../base/types';
import type { Notice } from '../../chrome/notice-bar';
import type { HostBridge } from '../bridge';
import type { DocumentStore } from '../documents';

export type SaveConflictChoice = 'overwrite' | 'reload' | 'cancel';

export interface DiskChangesOptions {
  platform: Pick<Platform, 'isMobile' | 'statDocument'>;
  docs: Pick<
    DocumentStore,
    'getActive' | 'getAll' | 'acknowledge' | 'expectedFile' | 'takeReload' | 'markUnsaved' | 'readAgain'
  >;
  workspace: {
    reloadText(doc: DocumentRecord, text: string): void;
    forgetSaved(id: string): void;
    refreshWorkspace(): void;
  };
  /** Shows the active document's notice (null: none). */
  showNotice(notice: Notice | null): void;
  bridge: HostBridge | null;
  confirm(text: string): boolean;
  report(err: unknown): void;
  /** A document's text is now nowhere on disk: its snapshot is taken as after an edit. */
  unsaved(doc: DocumentRecord): void;
  /** The notices' own actions. */
  save(doc: DocumentRecord): Promise<void>;
  saveAs(doc: DocumentRecord): Promise<void>;
  close(doc: DocumentRecord): Promise<void>;
}

export interface DiskChanges {
  /** Looks at every open document's file (the window came back). */
  checkExternalChange(): Promise<void>;
  /** The host saw a watched file change. */
  fileChanged(path: string): Promise<void>;
  /** Reads the document's file again in place of its text; its text stays when that fails. */
  reloadFromDisk(doc: DocumentRecord): Promise<void>;
  /**
   * A save was refused because the file changed: true when the user chose
   * to overwrite it; otherwise the file was reloaded, the deletion shown or
   * the save given up.
   */
  saveRefused(doc: DocumentRecord): Promise<boolean>;
  /**
   * Autosave was refused: the notice says why, and nothing is written.
   * True when there turned out to be nothing to ask (the file is back as
   * the document knows it): the autosave may go again.
   */
  autosaveRefused(doc: DocumentRecord): Promise<boolean>;
  /** Shows the active document's notice; after every change of the store. */
  refreshNotice(): void;
  /** A document was written: its file holds its text, whatever the notice said. */
  saved(id: string): void;
}

interface DocNotice {
  kind: 'changed' | 'deleted' | 'unreadable';
  /** The disk state it is about. */
  disk: ExpectedFile | null;
  reason?: string;
}

export function createDiskChanges(options: DiskChangesOptions): DiskChanges {
  const { platform, docs, workspace, bridge, report } = options;
  const t = strings.documents;
  const notices = new Map<string, DocNotice>();
  // Checks under way by document, and those asked for meanwhile.
  const running = new Set<string>();
  const again = new Set<string>();
  const find = (id: string) => docs.getAll().find((d) => d.id === id) ?? null;

  function setNotice(doc: DocumentRecord, notice: DocNotice | null): void {
    if (notice) notices.set(doc.id, notice);
    else notices.delete(doc.id);
    refreshNotice();
  }

  function refreshNotice(): void {
    for (const id of [...notices.keys()]) if (!find(id)) notices.delete(id);
    const doc = docs.getActive();
    const notice = doc ? notices.get(doc.id) : undefined;
    options.showNotice(doc && notice ? render(doc, notice) : null);
  }

  const noticeCache = new WeakMap<DocNotice, Notice>();
  function render(doc: DocumentRecord, notice: DocNotice): Notice {
    const cached = noticeCache.get(notice);
    if (cached) return cached;
    const act = (run: () => Promise<void> | void) => () => {
      Promise.resolve(run()).catch(report);
    };
    let shown: Notice;
    if (notice.kind === 'changed') {
      shown = {
        text: t.changedOnDiskNotice(doc.name),
        actions: [
          {
            label: t.reload,
            run: act(() => reloadFromDisk(doc, notice.disk === 'absent' ? null : notice.disk)),
          },
          {
            label: t.keepMine,
            run: act(() => {
              if (notice.disk) docs.acknowledge(doc.id, notice.disk);
              setNotice(doc, null);
            }),
          },
        ],
      };
    } else if (notice.kind === 'deleted') {
      shown = {
        text: t.deletedOnDisk(doc.name),
        actions: [
          {
            label: t.save,
            run: act(async () => {
              await options.save(doc);
              await check(doc);
            }),
          },
          { label: t.close, run: act(() => options.close(doc)) },
        ],
      };
    } else {
      shown = {
        text: t.unreadableOnDisk(doc.name, notice.reason ?? ''),
        actions: [
          { label: t.saveAsEllipsis, run: act(() => options.saveAs(doc)) },
          { label: t.dismiss, run: act(() => setNotice(doc, null)) },
        ],
      };
    }
    noticeCache.set(notice, shown);
    return shown;
  }

  function markMissing(doc: DocumentRecord, missing: boolean): void {
    if (Boolean(doc.missing) === missing) return;
    if (missing) doc.missing = true;
    else delete doc.missing;
    workspace.refreshWorkspace();
  }

  async function check(doc: DocumentRecord): Promise<void> {
    if (platform.isMobile || doc.path === null || doc.opening) return;
    if (running.has(doc.id)) {
      again.add(doc.id);
      return;
    }
    running.add(doc.id);
    try {
      await look(doc, doc.path);
    } catch (err) {
      report(err);
    } finally {
      running.delete(doc.id);
      if (again.delete(doc.id) && find(doc.id) === doc) await check(doc);
    }
  }

  async function look(doc: DocumentRecord, path: string): Promise<void> {
    let disk;
    try {
      disk = await platform.statDocument(path);
    } catch {
      return; // looked at again at the next change or focus
    }
    // Closed, or saved elsewhere, while the answer was on its way.
    if (find(doc.id) !== doc || doc.path !== path) return;
    const expected = docs.expectedFile(doc.id);
    if (!disk.exists) {
      if (notices.get(doc.id)?.kind === 'deleted') return;
      // Its text is now nowhere else: a close asks, and a save writes the
      // file again (the user has been told it is gone).
      docs.acknowledge(doc.id, 'absent');
      docs.markUnsaved(doc.id);
      workspace.forgetSaved(doc.id);
      markMissing(doc, true);
      setNotice(doc, { kind: 'deleted', disk: 'absent' });
      options.unsaved(doc);
      return;
    }
    markMissing(doc, false);
    const now = identityOf(disk);
    // A platform that cannot tell files apart has nothing to compare.
    if (!now || expected === undefined) return;
    // The file as the document knows it (back where it was, after a move
    // away and back): nothing to tell, and a save may write over it again.
    const known = (expected !== 'absent' && sameIdentity(expected, now)) || sameIdentity(doc.identity, now);
    if (known) {
      if (expected === 'absent' && doc.identity) docs.acknowledge(doc.id, doc.identity);
      if (notices.get(doc.id)?.kind === 'deleted') setNotice(doc, null);
      return;
    }
    const shown = notices.get(doc.id);
    if (shown && shown.disk !== 'absent' && shown.disk !== null && sameIdentity(shown.disk, now)) return;
    if (!doc.dirty && shown?.kind !== 'deleted') {
      await reloadFromDisk(doc, now, true);
      return;
    }
    tellChanged(doc, now);
  }

  function tellChanged(doc: DocumentRecord, disk: FileIdentity): void {
    // The text last read is not the disk's any more: going back to it is not clean.
    workspace.forgetSaved(doc.id);
    setNotice(doc, { kind: 'changed', disk });
  }

  // unasked: the reload of a clean document, which must not take keys
  // typed while the file was being read.
  async function reloadFromDisk(doc: DocumentRecord, disk: FileIdentity | null = null, unasked = false): Promise<void> {
    const path = doc.path;
    if (path === null) return;
    let read;
    try {
      read = await docs.readAgain(doc.id);
    } catch (err) {
      if (find(doc.id) !== doc) return;
      // What cannot be read cannot replace the text: it stays, unsaved.
      docs.markUnsaved(doc.id);
      workspace.forgetSaved(doc.id);
      setNotice(doc, { kind: 'unreadable', disk, reason: errorText(err) });
      options.unsaved(doc);
      return;
    }
    if (find(doc.id) !== doc || doc.path !== path) return;
    if (unasked && doc.dirty && disk) {
      tellChanged(doc, disk);
      return;
    }
    docs.takeReload(doc.id, read);
    markMissing(doc, false);
    workspace.reloadText(doc, read.content);
    setNotice(doc, null);
  }

  async function checkExternalChange(): Promise<void> {
    await Promise.all(docs.getAll().map((doc) => check(doc)));
  }

  async function fileChanged(path: string): Promise<void> {
    await Promise.all(docs.getAll().flatMap((doc) => (doc.path === path ? [check(doc)] : [])));
  }

  async function saveConflictQuestion(name: string): Promise<SaveConflictChoice> {
    const message = t.changedSinceOpened(name);
    if (!bridge) return options.confirm(message) ? 'overwrite' : 'cancel';
    const buttons = [t.overwrite, t.reload, t.cancel];
    // Return cancels: writing over the other program's text is chosen, never fallen into.
    const index = await bridge.invoke<number | null>('dialog.message', {
      title: t.dialogTitle,
      message,
      kind: 'warning',
      buttons,
      defaultButton: 2,
    });
    if (index === 0) return 'overwrite';
    if (index === 1) return 'reload';
    return 'cancel';
  }

  async function saveRefused(doc: DocumentRecord): Promise<boolean> {
    if (doc.path === null) return false;
    const disk = await platform.statDocument(doc.path).catch(() => null);
    // Gone: the deletion notice is the question (its Save writes the file again).
    if (disk && !disk.exists) {
      await check(doc);
      return false;
    }
    const choice = await saveConflictQuestion(doc.name);
    if (choice === 'reload') await reloadFromDisk(doc);
    return choice === 'overwrite';
  }

  async function autosaveRefused(doc: DocumentRecord): Promise<boolean> {
    await check(doc);
    return find(doc.id) === doc && !notices.has(doc.id);
  }

  return {
    checkExternalChange,
    fileChanged,
    reloadFromDisk: (doc) => reloadFromDisk(doc),
    saveRefused,
    autosaveRefused,
    refreshNotice,
    saved: (id) => {
      const doc = find(id);
      if (!doc) return;
      markMissing(doc, false);
      if (notices.has(id)) setNotice(doc, null);
    },
  };
}
