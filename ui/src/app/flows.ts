// The flows between the user and the document store, one file per user
// action under flows/: opening, saving, closing with the unsaved-changes
// question, what follows an edit (snapshots, autosave), files changed by
// another program, and quitting. Every failure on these paths ends as a toast
// with the failure's own text.

import { errorText } from '../base/names';
import type { DocumentRecord, Encoding, Eol, Platform } from '../base/types';
import { windowConfirm, type HostBridge } from './bridge';
import type { DocumentStore, UnsavedChoice } from './documents';
import { createEditFollowUp } from './flows/edit-follow-up';
import { createClosing, createUnsavedQuestion } from './flows/close';
import { createDiskChanges } from './flows/disk-changes';
import { createEncodingFlows } from './flows/encoding';
import { createOpening, type OpeningOptions } from './flows/open';
import { createQuit } from './flows/quit';
import { createQuitQuestion } from './flows/quit-question';
import { createSaving } from './flows/save';
import type { Prefs } from './prefs';
import type { EditorState } from '@codemirror/state';
import type { SnapshotStore } from './snapshots';
import type { Notice } from '../chrome/notice-bar';

export { AUTOSAVE_DELAY_MS, GUESS_INTERVAL_MS } from './flows/edit-follow-up';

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
    /** The mounted editor's state, or null when the document has none. */
    editorState(id: string): EditorState | null;
    replaceEditor(id: string): void;
    convertActive(change: { encoding?: Encoding; eol?: Eol }): boolean;
    reloadText(doc: DocumentRecord, text: string): void;
    forgetSaved(id: string): void;
  };
  /** Shows the active document's notice about its file. */
  showNotice?(notice: Notice | null): void;
  shell: { resumeEditor(): void };
  /** Where folders open (the side panel); without it a folder is refused like any unreadable file. */
  folder?: OpeningOptions['folder'];
  snapshots: Pick<SnapshotStore, 'schedule' | 'flush' | 'clear'>;
  /** The host's bridge, or null in a plain browser (dialogs fall back to the page's own). */
  bridge: HostBridge | null;
  toast(text: string): void;
  /** The last session, held while quitting. */
  session?: { hold(): Promise<void>; release(): void };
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
  afterEdit(id: string): void;
  scheduleAutosave(id: string): void;
  runAutosave(id: string): Promise<void>;
  checkExternalChange(): Promise<void>;
  /** The host saw a watched file change. */
  fileChanged(path: string): Promise<void>;
  /** Shows the active document's notice; after every change of the store. */
  refreshNotice(): void;
  reloadFromDisk(doc: DocumentRecord): Promise<void>;
  requestQuit(): Promise<void>;
  reopenWithEncoding(encoding: Encoding): Promise<void>;
  convertForm(change: { encoding?: Encoding; eol?: Eol }): void;
  saveWithEncoding(encoding: Encoding): Promise<void>;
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
  const confirm = options.confirm ?? windowConfirm;
  const report = (err: unknown) => toast(errorText(err));

  const opening = createOpening({ platform, docs, workspace, shell, report, folder: options.folder });
  const encoding = createEncodingFlows({
    docs,
    workspace,
    bridge,
    save: () => saving.saveActive(),
    confirm,
    toast,
    report,
  });
  const saving = createSaving({
    platform,
    docs,
    toast,
    report,
    offerEncodings: encoding.offerEncodings,
    changedOnDisk: (doc) => disk.saveRefused(doc),
  });
  const closing = createClosing(docs, report);
  const edits = createEditFollowUp({
    prefs,
    docs,
    workspace,
    snapshots,
    report,
    // The question is about the shown document; another one is asked about
    // when it is shown and the window comes back.
    changedOnDisk: async (id) => {
      const doc = docs.getAll().find((d) => d.id === id);
      return doc ? disk.autosaveRefused(doc) : false;
    },
    now: options.now ?? (() => Date.now()),
  });
  const disk = createDiskChanges({
    platform,
    docs,
    workspace,
    showNotice: (notice) => options.showNotice?.(notice),
    bridge,
    confirm,
    report,
    save: (doc) => saving.saveDocument(doc),
    saveAs: async (doc) => {
      if (docs.getActive() === doc) await saving.saveActiveAs();
    },
    close: (doc) => closing.closeDocument(doc.id),
    unsaved: (doc) => edits.afterEdit(doc.id),
  });
  const requestQuit = createQuit({
    docs,
    askAboutUnsaved: createQuitQuestion({ bridge, confirm }),
    snapshots,
    snapshotsCleared: edits.snapshotsCleared,
    bridge,
    report,
    session: options.session,
  });

  return {
    ...opening,
    ...saving,
    ...closing,
    confirmUnsaved: createUnsavedQuestion({ bridge, confirm }),
    afterEdit: edits.afterEdit,
    scheduleAutosave: edits.scheduleAutosave,
    runAutosave: edits.runAutosave,
    checkExternalChange: disk.checkExternalChange,
    fileChanged: disk.fileChanged,
    refreshNotice: disk.refreshNotice,
    reloadFromDisk: disk.reloadFromDisk,
    requestQuit,
    reopenWithEncoding: encoding.reopenWithEncoding,
    convertForm: encoding.convertForm,
    saveWithEncoding: encoding.saveWithEncoding,
    documentSaved: (id) => {
      disk.saved(id);
      edits.documentSaved(id);
    },
    documentClosed: edits.documentClosed,
  };
}
