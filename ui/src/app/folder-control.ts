// The folder the window works in: opened from the command line, the menu, a
// drop or another launch, shown in the side panel's tree, followed on disk,
// and remembered (with its panel's width and visibility) for the next start.
// The tree's actions go to the host; files open through the same road as
// every other open.

import { baseName, errorText } from '../base/names';
import { strings } from '../base/strings';
import type { FolderAccess, KeyValueStore } from '../base/types';
import { createFileTree, type FileTree } from '../chrome/side-panel/file-tree';
import { createSidePanel, SIDE_PANEL_WIDTH, type SidePanel } from '../chrome/side-panel/side-panel';
import type { TreeAction } from '../chrome/side-panel/tree-menu';
import { joinPath, parentOf } from '../chrome/side-panel/tree-model';

export const FOLDER_KEY = 'folder';

interface FolderRecord {
  root: string | null;
  width: number;
  visible: boolean;
  showHidden: boolean;
}

export interface FolderControlOptions {
  folders: FolderAccess;
  kv: KeyValueStore;
  /** The window's body, where the panel goes beside the editors. */
  body: HTMLElement;
  openPath(path: string): Promise<void>;
  focusEditor(): void;
  activePath(): string | null;
  addRecent(path: string): void;
  renamed(from: string, to: string): void;
  writeClipboard(text: string): Promise<void>;
  /** Asks before a move to the trash; true to go on. */
  confirmTrash(name: string): Promise<boolean>;
  toast(text: string): void;
  /** Told whenever the files below the folder may have changed (quick open's list). */
  filesChanged(): void;
}

export interface FolderControl {
  root(): string | null;
  isFolder(path: string): Promise<boolean>;
  open(path: string): Promise<void>;
  pick(): Promise<void>;
  toggleVisible(): void;
  toggleHidden(): void;
  /** Marks and reveals the active document's entry. */
  activeChanged(): void;
  /** Brings back the folder of the last run, if any. */
  restore(): Promise<void>;
  focusTree(): void;
  /** The side panel, where other panels sit beside the tree. */
  panel: SidePanel;
}

const trimmed = (path: string) => (path.length > 1 ? path.replace(/\/+$/, '') : path);

export function createFolderControl(options: FolderControlOptions): FolderControl {
  const { folders } = options;
  const doc = options.body.ownerDocument;
  let record: FolderRecord = { root: null, width: SIDE_PANEL_WIDTH.initial, visible: true, showHidden: false };
  let lastActive: string | null = null;

  const save = () => void options.kv.set(FOLDER_KEY, { ...record }).catch(() => {});
  const absolute = (rel: string) => (record.root === null ? rel : rel === '' ? record.root : `${record.root}/${rel}`);
  const relative = (path: string): string | null => {
    const root = record.root;
    if (root === null) return null;
    if (path === root) return '';
    const prefix = root.endsWith('/') ? root : `${root}/`;
    return path.startsWith(prefix) ? path.slice(prefix.length) : null;
  };
  const report = (err: unknown) => options.toast(errorText(err));

  const panel: SidePanel = createSidePanel(doc, options.body, {
    onLayout: ({ width, visible }) => {
      record = { ...record, width, visible };
      save();
    },
  });

  const tree: FileTree = createFileTree(doc, {
    list: (dir) => folders.list(record.root ?? '/', dir),
    // A click or Enter opens and leaves the keyboard in the tree, to go on browsing.
    onOpen: (rel, toEditor) =>
      void options.openPath(absolute(rel)).then(() => (toEditor ? options.focusEditor() : tree.focus())),
    onExpanded: (dir, expanded) => {
      const path = absolute(dir);
      (expanded ? folders.watch(path) : folders.unwatch(path)).catch(() => {});
    },
    onAction: (action, rel, folder) => void act(action, rel, folder),
    onNamed: (edit, name) => void named(edit, name),
    onFailure: report,
  });
  panel.add('files', tree.element);

  function validName(name: string): boolean {
    if (name.includes('/') || name === '.' || name === '..') {
      options.toast(strings.folders.badName(name));
      return false;
    }
    return true;
  }

  async function named(edit: { kind: 'file' | 'folder' | 'rename'; dir: string; path: string | null }, name: string) {
    if (!validName(name)) return;
    try {
      if (edit.kind === 'rename' && edit.path !== null) {
        const from = absolute(edit.path);
        const to = absolute(joinPath(parentOf(edit.path), name));
        await folders.rename(from, to);
        options.renamed(from, to);
        await tree.refresh(parentOf(edit.path));
      } else {
        const path = absolute(joinPath(edit.dir, name));
        await (edit.kind === 'file' ? folders.createFile(path) : folders.createFolder(path));
        await tree.refresh(edit.dir);
        if (edit.kind === 'file') await options.openPath(path);
      }
      options.filesChanged();
    } catch (err) {
      report(err);
    }
  }

  async function act(action: TreeAction, rel: string, folder: boolean): Promise<void> {
    const path = absolute(rel);
    // A new entry goes into the folder chosen, or beside the file chosen.
    const dir = folder ? rel : parentOf(rel);
    try {
      switch (action) {
        case 'newFile':
          return await tree.askName({ kind: 'file', dir, path: null });
        case 'newFolder':
          return await tree.askName({ kind: 'folder', dir, path: null });
        case 'rename':
          if (rel !== '') await tree.askName({ kind: 'rename', dir: parentOf(rel), path: rel });
          return;
        case 'trash': {
          if (rel === '') return;
          const name = baseName(path);
          if (!(await options.confirmTrash(name))) return;
          await folders.trash(path);
          options.toast(strings.folders.trashed(name));
          await tree.refresh(parentOf(rel));
          options.filesChanged();
          return;
        }
        case 'copyPath':
          await options.writeClipboard(path);
          options.toast(strings.folders.pathCopied);
          return;
        case 'reveal':
          return await folders.reveal(path);
      }
    } catch (err) {
      report(err);
    }
  }

  // The record of the last run, read once; a folder opened meanwhile waits for it.
  async function load(): Promise<void> {
    const stored = (await options.kv.get(FOLDER_KEY).catch(() => null)) as Partial<FolderRecord> | null;
    if (!stored || typeof stored !== 'object') return;
    record = {
      root: typeof stored.root === 'string' ? stored.root : null,
      width: typeof stored.width === 'number' ? stored.width : SIDE_PANEL_WIDTH.initial,
      visible: stored.visible !== false,
      showHidden: stored.showHidden === true,
    };
    panel.setWidth(record.width);
  }
  const loaded = load();

  folders.onChanged((path) => {
    const rel = relative(path);
    if (rel === null) return;
    void tree.refresh(rel);
    options.filesChanged();
  });

  async function open(path: string): Promise<void> {
    // The panel's width and the hidden files' toggle hold for any folder opened.
    await loaded;
    const root = trimmed(path);
    if (record.root !== null) await folders.unwatchAll().catch(() => {});
    record = { ...record, root, visible: true };
    save();
    options.addRecent(root);
    tree.reset();
    tree.setRootName(baseName(root) || root);
    tree.setShowHidden(record.showHidden);
    panel.setVisible(true);
    await tree.expand('');
    options.filesChanged();
    lastActive = null;
    activeChanged();
  }

  function activeChanged(): void {
    const active = options.activePath();
    if (active === lastActive) return;
    lastActive = active;
    const rel = active === null ? null : relative(active);
    void tree.setActive(rel);
  }

  async function restore(): Promise<void> {
    await loaded;
    const { root, visible } = record;
    if (root === null || !(await folders.isFolder(root).catch(() => false))) return;
    await open(root);
    panel.setVisible(visible);
  }

  return {
    root: () => record.root,
    isFolder: (path) => folders.isFolder(path).catch(() => false),
    open,
    async pick() {
      try {
        const picked = await folders.pickFolder();
        if (picked) await open(picked);
      } catch (err) {
        report(err);
      }
    },
    toggleVisible() {
      if (record.root === null && !panel.isVisible()) {
        options.toast(strings.folders.noFolder);
        return;
      }
      panel.setVisible(!panel.isVisible());
      if (panel.isVisible()) tree.focus();
    },
    toggleHidden() {
      record = { ...record, showHidden: !record.showHidden };
      tree.setShowHidden(record.showHidden);
      save();
      options.toast(record.showHidden ? strings.folders.hiddenShown : strings.folders.hiddenHidden);
    },
    activeChanged,
    restore,
    focusTree: () => tree.focus(),
    panel,
  };
}
