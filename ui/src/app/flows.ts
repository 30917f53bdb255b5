// The flows between the user and the document store: every way a file is
// opened, Save and Save As, closing with the unsaved-changes question,
// autosave, files changed by another program, and quitting. Every failure on
// these paths ends as a toast with the failure's own text.

import { askHost, type HostBridge } from './bridge';
import { isReadOnly, suggestedSaveName, type DocumentStore, type UnsavedChoice } from './documents';
import { errorText } from './names';
import type { SnapshotStore } from './snapshots';
import { strings } from './strings';
import type { DocumentRecord, Platform, Prefs } from './types';
import { guessCodeLanguage } from '../editor/languages';

/** Autosave writes this long after the last edit of a document. */
export const AUTOSAVE_DELAY_MS = 5000;
/** The code-language guess of an untitled document runs at most this often. */
export const GUESS_INTERVAL_MS = 1000;

export type ConflictChoice = 'reload' | 'keep';

export interface FlowsOptions {
  platform: Platform;
  /** The live preferences record (`autosave`, `overrides`). */
  prefs: Prefs;
  docs: DocumentStore;
  workspace: {
    refreshWorkspace(): void;
    checkLiveSize(doc: DocumentRecord): void;
    /** The mounted editor's text, or null when the document has none. */
    editorText(id: string): string | null;
  };
  shell: { resumeEditor(): void };
  snapshots: Pick<SnapshotStore, 'schedule' | 'flush' | 'clear'>;
  /** The host's bridge, or null in a plain browser (dialogs fall back to the page's own). */
  bridge: HostBridge | null;
  toast(text: string): void;
  /** The page's confirm box; the window's by default. */
  confirm?(text: string): boolean;
  /** Clock in milliseconds, for the guess interval. */
  now?(): number;
}

export interface Flows {
  openFiles(): Promise<void>;
  openPath(path: string): Promise<void>;
  openPaths(paths: readonly string[]): Promise<void>;
  importAndOpen(paths: readonly string[]): Promise<void>;
  openRecentFile(path: string): Promise<void>;
  saveActive(): Promise<void>;
  saveActiveAs(): Promise<void>;
  closeActive(): Promise<void>;
  /** Closes one document by id (a tab's close button). */
  closeDocument(id: string): Promise<void>;
  shareActive(): Promise<void>;
  confirmUnsaved(name: string): Promise<UnsavedChoice>;
  conflictPrompt(name: string): Promise<ConflictChoice>;
  afterEdit(id: string): void;
  scheduleAutosave(id: string): void;
  runAutosave(id: string): Promise<void>;
  checkExternalChange(): Promise<void>;
  reloadFromDisk(doc: DocumentRecord): Promise<void>;
  requestQuit(): Promise<void>;
  /**
   * The store's saved callback: the failure mark goes; a clean document loses
   * its snapshot and autosave timer, one still dirty has both armed again.
   */
  documentSaved(id: string): void;
  /** The store's closed callback: as after a save, and the guess time is forgotten. */
  documentClosed(id: string): void;
}

export function createFlows(options: FlowsOptions): Flows {
  const { platform, prefs, docs, workspace, shell, snapshots, bridge, toast } = options;
  const t = strings.documents;
  const now = options.now ?? (() => Date.now());
  const confirmBox = options.confirm ?? ((text: string) => window.confirm(text));

  const autosaveTimers = new Map<string, ReturnType<typeof setTimeout>>();
  const reportedFailures = new Set<string>();
  const lastGuessTimes = new Map<string, number>();
  // Snapshot removals still being written; the quit waits for them so that a
  // completed quit leaves nothing to offer at the next start.
  const clearing = new Set<Promise<void>>();
  let quitRunning = false;
  let checkRunning = false;

  const find = (id: string) => docs.getAll().find((d) => d.id === id) ?? null;
  const report = (err: unknown) => toast(errorText(err));

  function cancelAutosave(id: string): void {
    const timer = autosaveTimers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    autosaveTimers.delete(id);
  }

  function clearSnapshot(id: string): void {
    const removal = snapshots.clear(id).catch(() => {});
    clearing.add(removal);
    void removal.then(() => clearing.delete(removal));
  }

  // Text typed while the write was under way is not on disk, so the store
  // left the document dirty: its snapshot and autosave are armed again for
  // that newer text instead of being dropped with the saved one.
  function documentSaved(id: string): void {
    reportedFailures.delete(id);
    const doc = find(id);
    if (doc?.dirty) {
      scheduleSnapshot(doc);
      if (prefs.autosave) scheduleAutosave(id);
      return;
    }
    clearSnapshot(id);
    cancelAutosave(id);
  }

  function documentClosed(id: string): void {
    clearSnapshot(id);
    cancelAutosave(id);
    reportedFailures.delete(id);
    lastGuessTimes.delete(id);
  }

  // ---- opening ----

  function showOpened(): void {
    shell.resumeEditor();
    workspace.refreshWorkspace();
  }

  async function openFiles(): Promise<void> {
    try {
      await docs.openPicked();
    } catch (err) {
      report(err);
    } finally {
      // Also after a cancelled pick: the recents screen gives way to the
      // document that was open before.
      showOpened();
    }
  }

  async function openPath(path: string): Promise<void> {
    try {
      await docs.open(path);
    } catch (err) {
      report(err);
      return;
    }
    showOpened();
  }

  async function openPaths(paths: readonly string[]): Promise<void> {
    for (const path of paths) await openPath(path);
  }

  async function importAndOpen(paths: readonly string[]): Promise<void> {
    const imported: string[] = [];
    for (const path of paths) {
      try {
        imported.push(await platform.importDocument(path));
      } catch (err) {
        report(err);
      }
    }
    await openPaths(imported);
  }

  // A failed open leaves the entry in the recent files: the store only puts
  // paths there after a successful read.
  const openRecentFile = (path: string) => openPath(path);

  // ---- saving ----

  // The active document when it may be saved; a read-only one only says so.
  function savableActive(): DocumentRecord | null {
    const doc = docs.getActive();
    if (doc && isReadOnly(doc)) {
      toast(t.readOnly);
      return null;
    }
    return doc;
  }

  async function saveActive(): Promise<void> {
    const doc = savableActive();
    if (!doc) return;
    try {
      await docs.save(doc.id);
    } catch (err) {
      report(err);
      return;
    }
    // A cancelled save dialog leaves an untitled document without a path;
    // keys typed during the write leave it dirty, and then it is not saved.
    if (doc.path !== null && !doc.dirty) toast(t.saved);
  }

  async function saveActiveAs(): Promise<void> {
    const doc = savableActive();
    if (!doc) return;
    try {
      const target = await platform.pickSave(suggestedSaveName(doc));
      if (target === null) return;
      await docs.saveAs(doc.id, target);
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

  // ---- closing ----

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

  async function confirmUnsaved(name: string): Promise<UnsavedChoice> {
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
    if (confirmBox(message)) return 'save';
    return confirmBox(t.closeWithoutSaving(name)) ? 'discard' : 'cancel';
  }

  async function conflictPrompt(name: string): Promise<ConflictChoice> {
    const message = t.changedOnDisk(name);
    if (bridge) {
      const reload = await askHost(bridge, { title: t.dialogTitle, message, okLabel: t.reload, cancelLabel: t.keepMine });
      return reload ? 'reload' : 'keep';
    }
    return confirmBox(message) ? 'reload' : 'keep';
  }

  // ---- edits and autosave ----

  // Read when it is needed, not at every keystroke: the snapshot takes the
  // text that is current when it is written.
  const currentText = (id: string) => () => workspace.editorText(id) ?? docs.loadedText(id) ?? '';

  function scheduleSnapshot(doc: DocumentRecord): void {
    snapshots.schedule(doc.id, { path: doc.path, name: doc.name, text: currentText(doc.id), mtimeMs: doc.mtimeMs });
  }

  function afterEdit(id: string): void {
    const doc = find(id);
    if (!doc || !doc.dirty) return;
    const text = currentText(id);
    scheduleSnapshot(doc);
    if (prefs.autosave) scheduleAutosave(id);
    const last = lastGuessTimes.get(id);
    const time = now();
    if (last === undefined || time - last >= GUESS_INTERVAL_MS) {
      lastGuessTimes.set(id, time);
      const hasPath = doc.path !== null;
      const overridden = Object.prototype.hasOwnProperty.call(prefs.overrides, doc.path ?? doc.name);
      // Only untitled Markdown without a chosen language is ever guessed;
      // other documents need not build their text for it.
      if (!hasPath && !overridden && doc.languageId === 'markdown') {
        const guessed = guessCodeLanguage({ languageId: doc.languageId, hasPath, overridden, text: text() });
        if (guessed) docs.adoptLanguage(id, guessed);
      }
    }
    workspace.checkLiveSize(doc);
  }

  function scheduleAutosave(id: string): void {
    cancelAutosave(id);
    autosaveTimers.set(
      id,
      setTimeout(() => {
        autosaveTimers.delete(id);
        void runAutosave(id);
      }, AUTOSAVE_DELAY_MS),
    );
  }

  async function runAutosave(id: string): Promise<void> {
    if (!prefs.autosave) return;
    const doc = find(id);
    // Untitled and recovered documents are never written without the user.
    if (!doc || !doc.dirty || doc.path === null) return;
    try {
      await docs.save(id);
      reportedFailures.delete(id);
    } catch (err) {
      // One toast per run of failures: typing on must not repeat it at every pause.
      if (reportedFailures.has(id)) return;
      reportedFailures.add(id);
      report(err);
    }
  }

  // ---- changes on disk ----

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
    await openPath(path);
  }

  // ---- quitting ----

  async function requestQuit(): Promise<void> {
    // Quit, the close button and the system can all ask while the first
    // request still waits for an answer; one set of questions is enough.
    if (quitRunning) return;
    quitRunning = true;
    try {
      try {
        await snapshots.flush();
      } catch {
        // the close questions below still protect every unsaved text
      }
      const ids = docs.getAll().map((d) => d.id);
      for (const id of ids) {
        let result;
        try {
          result = await docs.close(id);
        } catch (err) {
          report(err);
          return;
        }
        if (result === 'cancelled') return;
      }
      // Every close removes its snapshot; those removals must be on disk
      // before the process ends, or the next start offers them as lost work.
      while (clearing.size > 0) await Promise.all([...clearing]);
      try {
        await bridge?.invoke('quit_app');
      } catch (err) {
        report(err);
      }
    } finally {
      quitRunning = false;
    }
  }

  return {
    openFiles,
    openPath,
    openPaths,
    importAndOpen,
    openRecentFile,
    saveActive,
    saveActiveAs,
    closeActive,
    closeDocument,
    shareActive,
    confirmUnsaved,
    conflictPrompt,
    afterEdit,
    scheduleAutosave,
    runAutosave,
    checkExternalChange,
    reloadFromDisk,
    requestQuit,
    documentSaved,
    documentClosed,
  };
}
