// What the file tree shows, without the page: the listings read so far, the
// folders open, and the rows they make, in order. A folder's listing is read
// only when it is opened, so nothing holds more than what is expanded.

import type { FolderEntry } from '../../base/types';

export interface TreeRow {
  /** Relative to the root, '/'-separated. */
  path: string;
  name: string;
  depth: number;
  folder: boolean;
  expanded: boolean;
  /** Ignored or hidden: shown dimmed when those are shown at all. */
  muted: boolean;
}

export const parentOf = (path: string): string => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');
export const joinPath = (dir: string, name: string): string => (dir === '' ? name : `${dir}/${name}`);

export interface TreeModel {
  listing(dir: string): readonly FolderEntry[] | undefined;
  setListing(dir: string, entries: readonly FolderEntry[]): void;
  /** Forgets a folder's listing and those below it (it went away). */
  forget(dir: string): void;
  isExpanded(dir: string): boolean;
  setExpanded(dir: string, expanded: boolean): void;
  /** The folders open, root first; each is followed on disk. */
  expandedFolders(): string[];
  showHidden: boolean;
  rows(): readonly TreeRow[];
  clear(): void;
}

export function createTreeModel(): TreeModel {
  const listings = new Map<string, readonly FolderEntry[]>();
  const expanded = new Set<string>(['']);
  let cached: TreeRow[] | null = null;
  let showHidden = false;

  function build(dir: string, depth: number, out: TreeRow[]): void {
    const entries = listings.get(dir);
    if (!entries) return;
    for (const entry of entries) {
      const muted = entry.ignored === true || entry.hidden === true;
      if (muted && !showHidden) continue;
      const path = joinPath(dir, entry.name);
      const open = entry.folder && expanded.has(path);
      out.push({ path, name: entry.name, depth, folder: entry.folder, expanded: open, muted });
      if (open) build(path, depth + 1, out);
    }
  }

  const isBelow = (path: string, dir: string) => dir === '' || path === dir || path.startsWith(`${dir}/`);

  return {
    listing: (dir) => listings.get(dir),
    setListing(dir, entries) {
      listings.set(dir, entries);
      // A folder that went away takes its open descendants with it.
      for (const key of [...listings.keys()]) {
        if (key === dir || parentOf(key) !== dir) continue;
        const name = key.slice(dir === '' ? 0 : dir.length + 1);
        if (!entries.some((e) => e.folder && e.name === name)) this.forget(key);
      }
      cached = null;
    },
    forget(dir) {
      for (const key of [...listings.keys()]) if (isBelow(key, dir)) listings.delete(key);
      for (const key of [...expanded]) if (key !== '' && isBelow(key, dir)) expanded.delete(key);
      cached = null;
    },
    isExpanded: (dir) => expanded.has(dir),
    setExpanded(dir, open) {
      if (open) expanded.add(dir);
      else if (dir !== '') expanded.delete(dir);
      cached = null;
    },
    expandedFolders: () => [...expanded].filter((dir) => dir === '' || listings.has(parentOf(dir))),
    get showHidden() {
      return showHidden;
    },
    set showHidden(on: boolean) {
      showHidden = on;
      cached = null;
    },
    rows() {
      if (!cached) {
        cached = [];
        build('', 0, cached);
      }
      return cached;
    },
    clear() {
      listings.clear();
      expanded.clear();
      expanded.add('');
      cached = null;
    },
  };
}
