// Find in folder: the panel beside the tree, the host's search of the files
// on disk (streamed in batches), and the open documents with unsaved text,
// searched here instead of their files. A result opens through the same road
// as every other open and selects the match.

import { baseName, errorText } from '../base/names';
import { strings } from '../base/strings';
import type { DocumentRecord, FolderAccess, FolderSearchFile, FolderSearchQuery } from '../base/types';
import { createSearchPanel, type SearchPanel } from '../chrome/side-panel/search-panel';
import type { SidePanel } from '../chrome/side-panel/side-panel';
import { matchLines, queryRegExp } from './folder-search-match';

export interface FolderSearchOptions {
  folders: FolderAccess;
  panel: SidePanel;
  root(): string | null;
  docs: {
    getAll(): readonly DocumentRecord[];
    /** The editor's current text of an open document. */
    currentText(id: string): string | null;
  };
  openPath(path: string): Promise<void>;
  /** Selects `length` UTF-16 units from line:column (1-based line) in the active editor. */
  select(line: number, column: number, length: number): void;
  focusEditor(): void;
  toast(text: string): void;
}

export interface FolderSearch {
  /** Shows the panel and puts the keyboard in its query. */
  show(): void;
}

export function createFolderSearch(options: FolderSearchOptions): FolderSearch {
  const { folders } = options;
  let serial = 0;
  let runningId: string | null = null;
  let files = 0;
  let matches = 0;

  const under = (root: string, path: string) => path.startsWith(root.endsWith('/') ? root : `${root}/`);
  const showCount = (tail = '') => {
    const found =
      matches === 0
        ? strings.folderSearch.nothing
        : strings.folderSearch.found(strings.folderSearch.matches(matches), strings.folderSearch.files(files));
    panel.setSummary(tail === '' ? found : `${found} · ${tail}`);
  };
  const take = (batch: FolderSearchFile[], note?: string) => {
    files += batch.length;
    for (const f of batch) matches += f.matches;
    panel.add(batch, note);
  };

  folders.onSearchResults((id, batch) => {
    if (id !== runningId) return;
    take(batch);
    showCount(strings.folderSearch.searching);
  });

  async function search(query: FolderSearchQuery): Promise<void> {
    const root = options.root();
    if (runningId !== null) void folders.stopSearch(runningId).catch(() => {});
    runningId = null;
    panel.clear();
    files = 0;
    matches = 0;
    if (query.pattern === '') return;
    if (root === null) return panel.setSummary(strings.folderSearch.noFolder);
    const re = queryRegExp(query);
    if (re === null) return panel.setSummary(strings.folderSearch.badPattern);
    // Unsaved text is what the user sees: search it here and keep the host off those files.
    const dirty = options.docs.getAll().filter((d) => d.dirty && d.path !== null && under(root, d.path));
    const own: FolderSearchFile[] = [];
    for (const d of dirty) {
      const text = options.docs.currentText(d.id);
      if (text === null || d.path === null) continue;
      const found = matchLines(text, re);
      if (found.matches > 0) own.push({ path: d.path, ...found });
    }
    if (own.length > 0) take(own, strings.folderSearch.unsaved);
    const id = `s${++serial}`;
    runningId = id;
    showCount(strings.folderSearch.searching);
    try {
      const totals = await folders.search(
        id,
        root,
        query,
        dirty.map((d) => d.path ?? ''),
      );
      if (runningId !== id) return;
      const notes = [];
      if (totals.binary > 0) notes.push(strings.folderSearch.binarySkipped(totals.binary));
      if (totals.tooLarge > 0) notes.push(strings.folderSearch.largeSkipped(totals.tooLarge));
      if (totals.stopped) notes.push(strings.folderSearch.stopped);
      if (totals.limited) notes.push(strings.folderSearch.limited);
      showCount(notes.join(' · '));
    } catch (err) {
      if (runningId === id) panel.setSummary(errorText(err));
    } finally {
      if (runningId === id) runningId = null;
    }
  }

  const panel: SearchPanel = createSearchPanel(options.panel.element.ownerDocument, {
    search: (query) => void search(query),
    stop: () => {
      if (runningId === null) return;
      void folders.stopSearch(runningId).catch(() => {});
    },
    isRunning: () => runningId !== null,
    async open(path, line) {
      try {
        await options.openPath(path);
        const length = line.ranges.length > 0 ? line.ranges[0][1] - line.ranges[0][0] : 0;
        options.select(line.line, line.column, length);
      } catch (err) {
        options.toast(errorText(err));
      }
    },
    label: (path) => {
      const root = options.root();
      return root !== null && under(root, path) ? path.slice(root.replace(/\/+$/, '').length + 1) : baseName(path);
    },
    back: () => options.panel.show('files'),
    leave: () => options.focusEditor(),
  });
  options.panel.add('search', panel.element);

  return {
    show() {
      options.panel.show('search');
      options.panel.setVisible(true);
      panel.focus();
    },
  };
}
