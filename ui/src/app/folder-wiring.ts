// The folder's parts put together for start-up: the side panel and its tree,
// quick open in the palette, and links between notes. Start-up hands in what
// they reach; each part keeps its own file.

import { errorText } from '../base/names';
import { strings } from '../base/strings';
import type { DocumentRecord, Platform } from '../base/types';
import type { PaletteEntry } from '../chrome/palette';
import { askOrConfirm, type HostBridge } from './bridge';
import { createFolderControl, type FolderControl } from './folder-control';
import { createFolderSearch } from './folder-search';
import { createNoteLinks } from './note-links';
import { createQuickOpen, parseOpenAt, type QuickOpen } from './quick-open';

export interface FolderWiringOptions {
  platform: Platform;
  bridge: HostBridge | null;
  body: HTMLElement;
  docs: {
    getActive(): DocumentRecord | null;
    getAll(): readonly DocumentRecord[];
    loadedText(id: string): string | null;
    renamePath?(from: string, to: string): void;
  };
  recentFiles(): readonly string[];
  addRecent(path: string): void;
  commands(): readonly PaletteEntry[];
  openPath(path: string): Promise<void>;
  /** Looks at an open document's file again (a rename may have been seen as a deletion meanwhile). */
  recheckFile(path: string): void;
  focusEditor(): void;
  goToLine(line: number): void;
  /** The active editor's current text of an open document, for find in folder. */
  editorText(id: string): string | null;
  /** Selects `length` UTF-16 units from line:column in the active editor. */
  selectAt(line: number, column: number, length: number): void;
  toast(text: string): void;
  /** Quick open's file list changed (the palette lists again). */
  filesUpdated(): void;
}

export interface FolderWiring {
  control: FolderControl | null;
  quickOpen: QuickOpen;
  /** Opens a file from quick open's id argument ("42:/path" or ":/path"). */
  openAt(arg: string): Promise<void>;
  /** Follows a clicked link of the active document. */
  followLink(url: string): Promise<void>;
  /** Shows find in folder's panel. */
  findInFolder(): void;
}

export function wireFolders(options: FolderWiringOptions): FolderWiring {
  const { platform, docs, toast } = options;
  const folders = platform.folders;
  const activePath = () => docs.getActive()?.path ?? null;
  let quickOpen: QuickOpen | null = null;

  const control = folders
    ? createFolderControl({
        folders,
        kv: platform.prefs,
        body: options.body,
        openPath: options.openPath,
        focusEditor: options.focusEditor,
        activePath,
        addRecent: options.addRecent,
        renamed: (from, to) => {
          docs.renamePath?.(from, to);
          for (const doc of docs.getAll())
            if (doc.path !== null && (doc.path === to || doc.path.startsWith(`${to}/`))) options.recheckFile(doc.path);
        },
        writeClipboard: (text) =>
          platform.writeClipboard ? platform.writeClipboard(text) : navigator.clipboard.writeText(text),
        confirmTrash: (name) =>
          askOrConfirm(options.bridge, {
            title: strings.folders.actions.trash,
            message: strings.folders.trashQuestion(name),
            okLabel: strings.folders.trashButton,
            cancelLabel: strings.folders.cancel,
          }),
        toast,
        filesChanged: () => quickOpen?.stale(),
      })
    : null;

  const folderSearch =
    folders && control
      ? createFolderSearch({
          folders,
          panel: control.panel,
          root: () => control.root(),
          docs: { getAll: () => docs.getAll(), currentText: options.editorText },
          openPath: options.openPath,
          select: options.selectAt,
          focusEditor: options.focusEditor,
          toast,
        })
      : null;

  quickOpen = createQuickOpen({
    folders,
    root: () => control?.root() ?? null,
    commands: options.commands,
    tabs: () => docs.getAll(),
    recentFiles: options.recentFiles,
    toast,
    updated: options.filesUpdated,
  });

  async function openAndWait(path: string): Promise<string | null> {
    await options.openPath(path);
    const doc = docs.getActive();
    return doc && doc.path === path ? docs.loadedText(doc.id) : null;
  }

  const followLink = createNoteLinks({
    activePath,
    exists: async (path) => {
      try {
        return (await platform.statDocument(path)).exists;
      } catch {
        return false;
      }
    },
    open: openAndWait,
    goToLine: options.goToLine,
    openExternal: (url) => platform.openExternal(url),
  });

  return {
    control,
    quickOpen,
    async openAt(arg) {
      const { line, path } = parseOpenAt(arg);
      try {
        const text = await openAndWait(path);
        if (line !== null && text !== null) options.goToLine(line);
      } catch (err) {
        toast(errorText(err));
      }
    },
    followLink,
    findInFolder() {
      if (control?.root() == null) return toast(strings.folderSearch.noFolder);
      folderSearch?.show();
    },
  };
}
