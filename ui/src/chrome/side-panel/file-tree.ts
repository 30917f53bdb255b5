// The folder's tree: one row per entry of the folders open, drawn only where
// the scroller shows them (a folder of many thousand entries costs a screen of
// rows). Click or Enter opens a file and opens or closes a folder; the arrows,
// Home, End and typed letters move; F2, Delete, Alt+N and the menu key reach
// the entry's actions. Listings come from `list`; the tree keeps no files.

import { strings } from '../../base/strings';
import type { FolderEntry } from '../../base/types';
import { createTreeMenu, type TreeAction } from './tree-menu';
import { createTreeModel, joinPath, parentOf, type TreeRow } from './tree-model';

/** A row's height in pixels; the style sheet draws rows this tall. */
export const ROW_HEIGHT = 24;
const TYPE_TO_FIND_MS = 800;

export interface FileTreeOptions {
  list(dir: string): Promise<FolderEntry[]>;
  /** A file to open: `toEditor` when the editor should take the keyboard (a double click, Ctrl+Enter). */
  onOpen(path: string, toEditor: boolean): void;
  /** A folder was opened or closed (and is now followed on disk, or not). */
  onExpanded(dir: string, expanded: boolean): void;
  onAction(action: TreeAction, path: string, folder: boolean): void;
  /** A name typed into a row: a new entry in `dir`, or a new name for `path`. */
  onNamed(edit: { kind: 'file' | 'folder' | 'rename'; dir: string; path: string | null }, name: string): void;
  onFailure(err: unknown): void;
}

export interface FileTree {
  element: HTMLElement;
  setRootName(name: string): void;
  /** Reads a folder's listing again (it changed on disk); an unknown folder is skipped. */
  refresh(dir: string): Promise<void>;
  reset(): void;
  /** Marks the entry of the active document and opens the folders down to it. */
  setActive(path: string | null): Promise<void>;
  setShowHidden(on: boolean): void;
  expandedFolders(): string[];
  expand(dir: string): Promise<void>;
  /** Asks for a name in a row: under `dir` for a new entry, in place for a rename. */
  askName(edit: { kind: 'file' | 'folder' | 'rename'; dir: string; path: string | null }): Promise<void>;
  selected(): TreeRow | null;
  focus(): void;
}

export function createFileTree(doc: Document, options: FileTreeOptions): FileTree {
  const model = createTreeModel();
  const element = doc.createElement('div');
  element.className = 'ne-tree';
  const header = doc.createElement('div');
  header.className = 'ne-tree-root';
  const scroller = doc.createElement('div');
  scroller.className = 'ne-tree-scroller';
  scroller.tabIndex = 0;
  scroller.setAttribute('role', 'tree');
  scroller.setAttribute('aria-label', strings.folders.treeLabel);
  const spacer = doc.createElement('div');
  spacer.className = 'ne-tree-spacer';
  scroller.appendChild(spacer);
  element.append(header, scroller);
  const menu = createTreeMenu(doc, element);

  let selectedPath: string | null = null;
  let activePath: string | null = null;
  let typed = '';
  let typedAt = 0;
  let editing: {
    kind: 'file' | 'folder' | 'rename';
    dir: string;
    path: string | null;
    input: HTMLInputElement;
  } | null = null;

  const rowIndex = (path: string | null) => (path === null ? -1 : model.rows().findIndex((r) => r.path === path));

  function rowElement(row: TreeRow, index: number): HTMLElement {
    const item = doc.createElement('div');
    item.className = 'ne-tree-row';
    item.setAttribute('role', 'treeitem');
    item.id = `ne-tree-row-${index}`;
    item.dataset.path = row.path;
    item.style.top = `${index * ROW_HEIGHT}px`;
    item.style.paddingInlineStart = `${8 + row.depth * 14}px`;
    if (row.folder) item.setAttribute('aria-expanded', String(row.expanded));
    item.setAttribute('aria-level', String(row.depth + 1));
    item.setAttribute('aria-selected', String(row.path === selectedPath));
    if (row.path === activePath) item.dataset.active = 'true';
    if (row.muted) item.dataset.muted = 'true';
    const twisty = doc.createElement('span');
    twisty.className = 'ne-tree-twisty';
    twisty.textContent = row.folder ? (row.expanded ? '\u25be' : '\u25b8') : '';
    const name = doc.createElement('span');
    name.className = 'ne-tree-name';
    name.textContent = row.name;
    if (row.folder) item.dataset.folder = 'true';
    if (editing?.kind === 'rename' && editing.path === row.path) {
      item.append(twisty, editing.input);
    } else {
      item.append(twisty, name);
    }
    return item;
  }

  /** The row of a new entry's name, under its folder's last visible child. */
  function newEntryPlace(): number {
    if (!editing || editing.kind === 'rename') return -1;
    const rows = model.rows();
    const dir = editing.dir;
    let at = dir === '' ? 0 : rowIndex(dir) + 1;
    while (at < rows.length && (dir === '' || rows[at].path.startsWith(`${dir}/`))) at++;
    return dir === '' ? 0 : at;
  }

  // True while rows are redrawn: the name field moved with its row is not left.
  let rendering = false;

  function render(): void {
    rendering = true;
    try {
      draw();
    } finally {
      rendering = false;
    }
    if (editing?.input.isConnected && doc.activeElement !== editing.input) editing.input.focus();
  }

  function draw(): void {
    const rows = model.rows();
    const extra = newEntryPlace();
    const count = rows.length + (extra >= 0 ? 1 : 0);
    spacer.style.height = `${count * ROW_HEIGHT}px`;
    const top = scroller.scrollTop;
    const height = scroller.clientHeight || 600;
    const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - 10);
    const last = Math.min(count, Math.ceil((top + height) / ROW_HEIGHT) + 10);
    const items: HTMLElement[] = [];
    for (let i = first; i < last; i++) {
      if (i === extra && editing) {
        const item = doc.createElement('div');
        item.className = 'ne-tree-row';
        item.style.top = `${i * ROW_HEIGHT}px`;
        const depth = editing.dir === '' ? 0 : editing.dir.split('/').length;
        item.style.paddingInlineStart = `${8 + depth * 14}px`;
        const twisty = doc.createElement('span');
        twisty.className = 'ne-tree-twisty';
        item.append(twisty, editing.input);
        items.push(item);
        continue;
      }
      const index = extra >= 0 && i > extra ? i - 1 : i;
      items.push(rowElement(rows[index], index));
    }
    spacer.replaceChildren(...items);
    const at = rowIndex(selectedPath);
    if (at >= 0) scroller.setAttribute('aria-activedescendant', `ne-tree-row-${at}`);
    else scroller.removeAttribute('aria-activedescendant');
  }

  function scrollToRow(index: number): void {
    if (index < 0) return;
    const top = index * ROW_HEIGHT;
    if (top < scroller.scrollTop) scroller.scrollTop = top;
    else if (top + ROW_HEIGHT > scroller.scrollTop + scroller.clientHeight)
      scroller.scrollTop = top + ROW_HEIGHT - scroller.clientHeight;
  }

  function select(path: string | null, scroll = true): void {
    selectedPath = path;
    if (scroll) scrollToRow(rowIndex(path));
    render();
  }

  async function load(dir: string): Promise<void> {
    try {
      model.setListing(dir, await options.list(dir));
    } catch (err) {
      // A folder that went away is dropped; others say why.
      if (dir !== '') model.forget(dir);
      else options.onFailure(err);
    }
  }

  async function expand(dir: string): Promise<void> {
    if (dir !== '' && model.isExpanded(dir) && model.listing(dir)) return;
    model.setExpanded(dir, true);
    await load(dir);
    options.onExpanded(dir, true);
    render();
  }

  function collapse(dir: string): void {
    for (const open of model.expandedFolders())
      if (open !== '' && (open === dir || open.startsWith(`${dir}/`))) options.onExpanded(open, false);
    model.setExpanded(dir, false);
    render();
  }

  function activate(row: TreeRow, toEditor = false): void {
    if (row.folder) {
      if (row.expanded) collapse(row.path);
      else void expand(row.path);
    } else {
      options.onOpen(row.path, toEditor);
    }
  }

  function typeToFind(ch: string): void {
    const now = Date.now();
    typed = now - typedAt > TYPE_TO_FIND_MS ? ch : typed + ch;
    typedAt = now;
    const rows = model.rows();
    const from = Math.max(0, rowIndex(selectedPath));
    // The same letter again steps on to the next entry that begins with it.
    const start = typed.length === 1 ? from + 1 : from;
    const needle = typed.toLowerCase();
    for (let k = 0; k < rows.length; k++) {
      const row = rows[(start + k) % rows.length];
      if (row.name.toLowerCase().startsWith(needle)) return select(row.path);
    }
  }

  function openMenu(row: TreeRow, x: number, y: number): void {
    menu.open(
      x,
      y,
      (action) => options.onAction(action, row.path, row.folder),
      () => scroller.focus(),
    );
  }

  scroller.addEventListener('scroll', () => render());
  scroller.addEventListener('click', (event) => {
    const item = (event.target as Element).closest<HTMLElement>('.ne-tree-row');
    const path = item?.dataset.path;
    if (path === undefined) return;
    const row = model.rows()[rowIndex(path)];
    if (!row) return;
    select(path, false);
    activate(row);
  });
  scroller.addEventListener('dblclick', (event) => {
    const path = (event.target as Element).closest<HTMLElement>('.ne-tree-row')?.dataset.path;
    const row = path === undefined ? undefined : model.rows()[rowIndex(path)];
    if (row && !row.folder) options.onOpen(row.path, true);
  });
  scroller.addEventListener('contextmenu', (event) => {
    const item = (event.target as Element).closest<HTMLElement>('.ne-tree-row');
    const path = item?.dataset.path ?? '';
    event.preventDefault();
    const row = model.rows()[rowIndex(path)] ?? {
      path: '',
      name: '',
      depth: 0,
      folder: true,
      expanded: true,
      muted: false,
    };
    if (row.path !== '') select(row.path, false);
    openMenu(row, event.clientX, event.clientY);
  });
  scroller.addEventListener('keydown', (event) => {
    if (editing) return;
    const rows = model.rows();
    const at = rowIndex(selectedPath);
    const row = rows[at];
    const moveTo = (i: number) => rows.length > 0 && select(rows[Math.max(0, Math.min(i, rows.length - 1))].path);
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    switch (true) {
      case event.key === 'ArrowDown' && plain:
        moveTo(at + 1);
        break;
      case event.key === 'ArrowUp' && plain:
        moveTo(at < 0 ? 0 : at - 1);
        break;
      case event.key === 'Home' && plain:
        moveTo(0);
        break;
      case event.key === 'End' && plain:
        moveTo(rows.length - 1);
        break;
      case event.key === 'ArrowRight' && plain && !!row?.folder:
        if (row.expanded) moveTo(at + 1);
        else void expand(row.path);
        break;
      case event.key === 'ArrowLeft' && plain && !!row:
        if (row.folder && row.expanded) collapse(row.path);
        else if (parentOf(row.path) !== '') select(parentOf(row.path));
        break;
      case event.key === 'Enter' && !!row:
        activate(row, event.ctrlKey || event.metaKey);
        break;
      case event.key === 'F2' && !!row:
        options.onAction('rename', row.path, row.folder);
        break;
      case event.key === 'Delete' && !!row:
        options.onAction('trash', row.path, row.folder);
        break;
      case event.altKey && (event.key === 'n' || event.key === 'N'):
        options.onAction(event.shiftKey ? 'newFolder' : 'newFile', row?.path ?? '', row?.folder ?? true);
        break;
      case event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey): {
        const box = (
          spacer.querySelector(`[data-path="${CSS.escape(row?.path ?? '')}"]`) ?? scroller
        ).getBoundingClientRect();
        openMenu(
          row ?? { path: '', name: '', depth: 0, folder: true, expanded: true, muted: false },
          box.left + 24,
          box.bottom,
        );
        break;
      }
      case plain && event.key.length === 1 && event.key !== ' ':
        typeToFind(event.key);
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  });

  async function askName(edit: {
    kind: 'file' | 'folder' | 'rename';
    dir: string;
    path: string | null;
  }): Promise<void> {
    if (edit.kind !== 'rename') await expand(edit.dir);
    const input = doc.createElement('input');
    input.className = 'ne-tree-input';
    input.type = 'text';
    input.spellcheck = false;
    input.setAttribute('aria-label', strings.folders.nameLabel);
    const old = edit.path ? edit.path.slice(edit.path.lastIndexOf('/') + 1) : '';
    input.value = old;
    editing = { ...edit, input };
    let done = false;
    const finish = (commit: boolean) => {
      if (done) return;
      done = true;
      const name = input.value.trim();
      editing = null;
      render();
      scroller.focus();
      if (commit && name !== '' && name !== old) options.onNamed(edit, name);
    };
    input.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Enter') finish(true);
      else if (event.key === 'Escape') finish(false);
    });
    input.addEventListener('blur', () => {
      if (!rendering) finish(true);
    });
    if (edit.kind === 'rename') scrollToRow(rowIndex(edit.path));
    else scrollToRow(newEntryPlace());
    render();
    input.focus();
    // The name without its extension is what is usually changed.
    const dot = old.lastIndexOf('.');
    input.setSelectionRange(0, dot > 0 ? dot : old.length);
  }

  return {
    element,
    setRootName: (name) => {
      header.textContent = name;
      header.title = name;
    },
    async refresh(dir) {
      if (dir !== '' && !model.listing(dir)) return;
      await load(dir);
      render();
    },
    reset() {
      model.clear();
      selectedPath = null;
      activePath = null;
      editing = null;
      scroller.scrollTop = 0;
      render();
    },
    async setActive(path) {
      activePath = path;
      if (path !== null) {
        // Open the folders down to it, one listing at a time.
        const parts = path.split('/');
        let dir = '';
        for (const part of parts.slice(0, -1)) {
          dir = joinPath(dir, part);
          if (!model.isExpanded(dir) || !model.listing(dir)) await expand(dir);
        }
        selectedPath = path;
        scrollToRow(rowIndex(path));
      }
      render();
    },
    setShowHidden(on) {
      model.showHidden = on;
      render();
    },
    expandedFolders: () => model.expandedFolders(),
    expand,
    askName,
    selected: () => model.rows()[rowIndex(selectedPath)] ?? null,
    focus: () => scroller.focus(),
  };
}
