// Opening files: picked in the dialog, by path, dropped or sent from outside
// (imported first where the host must copy them), and from Open Recent.
import type { Platform } from '../../base/types';
import type { DocumentStore } from '../documents';

export interface OpeningOptions {
  platform: Pick<Platform, 'importDocument'>;
  docs: Pick<DocumentStore, 'openPicked' | 'open' | 'openMany'>;
  workspace: { refreshWorkspace(): void };
  shell: { resumeEditor(): void };
  report(err: unknown): void;
  /** Folders open in the side panel instead of a tab. */
  folder?: { isFolder(path: string): Promise<boolean>; open(path: string): Promise<void> };
}

export interface Opening {
  openFiles(): Promise<void>;
  openPath(path: string): Promise<void>;
  openPaths(paths: readonly string[]): Promise<void>;
  importAndOpen(paths: readonly string[]): Promise<void>;
  openRecentFile(path: string): Promise<void>;
}

export function createOpening({ platform, docs, workspace, shell, report, folder }: OpeningOptions): Opening {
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
      if (folder && (await folder.isFolder(path))) return await folder.open(path);
      await docs.open(path);
    } catch (err) {
      report(err);
      return;
    }
    showOpened();
  }

  // Folders go to the side panel; the files are read side by side and shown
  // once: the tab strip, the watch list and the session take the whole batch
  // at a time.
  async function openPaths(paths: readonly string[]): Promise<void> {
    if (paths.length === 0) return;
    if (paths.length === 1) return openPath(paths[0]);
    const files = await openFolders(paths);
    if (files.length === 0) return;
    let failures: unknown[];
    try {
      ({ failures } = await docs.openMany(files));
    } catch (err) {
      failures = [err];
    }
    for (const err of failures) report(err);
    showOpened();
  }

  // Opens the folders among the paths; the rest are files (a path whose kind
  // cannot be told is left to the file's open to say what is wrong).
  async function openFolders(paths: readonly string[]): Promise<string[]> {
    if (!folder) return [...paths];
    const kinds = await Promise.all(paths.map((path) => folder.isFolder(path).catch(() => false)));
    const files: string[] = [];
    for (const [i, path] of paths.entries()) {
      if (!kinds[i]) {
        files.push(path);
        continue;
      }
      try {
        await folder.open(path);
      } catch (err) {
        report(err);
      }
    }
    return files;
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

  return { openFiles, openPath, openPaths, importAndOpen, openRecentFile };
}
