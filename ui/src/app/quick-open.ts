// Quick open: the palette's query matched against the folder's files, the
// open tabs and the recent files as well as the commands. The folder's file
// list is walked by the host off the main thread and walked again after the
// folder changed; a keystroke only matches against the list in hand.

import { strings } from '../base/strings';
import type { FolderAccess } from '../base/types';
import { fuzzyMatch, quickScore, readsLikeFileName, splitLineQuery } from '../chrome/fuzzy';
import { filterEntries, type PaletteEntry } from '../chrome/palette';

/** At most this many files are listed for a query. */
const SHOWN_FILES = 60;

export interface QuickOpenOptions {
  folders: FolderAccess | undefined;
  root(): string | null;
  commands(): readonly PaletteEntry[];
  /** The open documents, shown as tabs to switch to. */
  tabs(): readonly { id: string; path: string | null; name: string }[];
  recentFiles(): readonly string[];
  toast(text: string): void;
  /** A new file list came in. */
  updated?(): void;
}

interface Indexed {
  path: string;
  lower: string;
  nameStart: number;
}

export interface QuickOpen {
  /** The entries for a query, best first. */
  search(query: string): PaletteEntry[];
  /** The folder or its files changed: the list is walked again before the next use. */
  stale(): void;
  /** Starts a walk if the list is stale (when the palette opens). */
  prepare(): void;
  /** Resolves when the list in hand is current (for tests and benchmarks). */
  ready(): Promise<void>;
}

const index = (path: string): Indexed => ({
  path,
  lower: path.toLowerCase(),
  nameStart: path.lastIndexOf('/') + 1,
});

/**
 * The monitors follow only the folders open in the tree: a list older than
 * this is walked again when the palette opens (the old one serves meanwhile).
 */
const FRESH_MS = 5000;

/** How many of the folder's files get the full match for a query. */
const CANDIDATES = 400;

/**
 * The files most likely to match a query well, by the rough score: counted
 * into one bucket per score and taken from the top, so that a query that
 * keeps most of a large folder costs one pass, not a sort.
 */
function bestCandidates(q: string, files: readonly Indexed[]): Indexed[] {
  const buckets: Indexed[][] = [];
  for (const file of files) {
    const score = quickScore(q, file.lower, file.nameStart);
    if (score === null) continue;
    (buckets[score] ??= []).push(file);
  }
  const out: Indexed[] = [];
  for (let score = buckets.length - 1; score >= 0 && out.length < CANDIDATES; score--) {
    const bucket = buckets[score];
    if (bucket) out.push(...bucket.slice(0, CANDIDATES - out.length));
  }
  return out;
}

/** The id that opens a file, at a line when one is given. */
export const openAtId = (path: string, line: number | null) => `file.openAt:${line ?? ''}:${path}`;

/** The line and path of an open-at id's argument. */
export function parseOpenAt(arg: string): { line: number | null; path: string } {
  const colon = arg.indexOf(':');
  const line = Number(arg.slice(0, colon));
  return { line: colon > 0 && Number.isFinite(line) && line > 0 ? line : null, path: arg.slice(colon + 1) };
}

export function createQuickOpen(options: QuickOpenOptions): QuickOpen {
  let files: Indexed[] = [];
  let filesRoot: string | null = null;
  let current = false;
  let walking: Promise<void> | null = null;
  let walkAgain = false;
  let walkedAt = 0;

  function walk(): Promise<void> {
    const root = options.root();
    if (!options.folders || root === null) {
      files = [];
      filesRoot = null;
      current = true;
      return Promise.resolve();
    }
    if (walking) {
      walkAgain = true;
      return walking;
    }
    current = true;
    walking = options.folders
      .files(root)
      .then(
        (list) => {
          if (options.root() !== root) return;
          files = list.files.map(index);
          filesRoot = root;
          walkedAt = Date.now();
          options.updated?.();
          if (list.truncated) options.toast(strings.folders.truncated(list.files.length));
        },
        () => {
          current = false;
        },
      )
      .finally(() => {
        walking = null;
        if (walkAgain) {
          walkAgain = false;
          void walk();
        }
      });
    return walking;
  }

  function fileEntries(text: string, line: number | null): PaletteEntry[] {
    const q = text.toLowerCase().replace(/\s+/g, '');
    const root = filesRoot;
    const recent = options.recentFiles();
    const recency = new Map<string, number>();
    recent.forEach((path, i) => recency.set(path, 20 - Math.min(i, 20)));
    for (const tab of options.tabs()) if (tab.path) recency.set(tab.path, (recency.get(tab.path) ?? 0) + 10);

    const scored: Array<{ entry: PaletteEntry; score: number }> = [];
    const seen = new Set<string>();
    const consider = (key: string, shown: string, id: string, hint?: string) => {
      if (seen.has(key)) return;
      const nameStart = shown.lastIndexOf('/') + 1;
      const match = fuzzyMatch(q, shown, shown.toLowerCase(), nameStart);
      if (!match) return;
      seen.add(key);
      const folder = nameStart > 0 ? shown.slice(0, nameStart - 1) : '';
      const entry: PaletteEntry = {
        id,
        title: shown.slice(nameStart),
        marks: match.positions.filter((p) => p >= nameStart).map((p) => p - nameStart),
      };
      // A tab is named as its tab is; a file by its folder as well.
      if (hint) entry.hint = hint;
      else if (folder) entry.detail = folder;
      scored.push({ entry, score: match.score + (recency.get(key) ?? 0) / 4 });
    };
    // Open tabs and recent files first, so that each is listed once: a tab is
    // brought to the front, unless a line is asked for.
    for (const tab of options.tabs()) {
      const id = tab.path !== null && line !== null ? openAtId(tab.path, line) : `tab.select:${tab.id}`;
      consider(tab.path ?? `tab:${tab.id}`, tab.path ?? tab.name, id, strings.commands.openTab);
    }
    for (const path of recent) consider(path, path, openAtId(path, line));
    if (root !== null && q !== '') {
      const prefix = `${root}/`;
      for (const file of bestCandidates(q, files)) {
        const absolute = prefix + file.path;
        if (seen.has(absolute)) continue;
        const match = fuzzyMatch(q, file.path, file.lower, file.nameStart);
        if (!match) continue;
        seen.add(absolute);
        const folder = file.nameStart > 0 ? file.path.slice(0, file.nameStart - 1) : '';
        scored.push({
          entry: {
            id: openAtId(absolute, line),
            title: file.path.slice(file.nameStart),
            marks: match.positions.filter((p) => p >= file.nameStart).map((p) => p - file.nameStart),
            detail: folder || undefined,
          },
          score: match.score + (recency.get(absolute) ?? 0) / 4,
        });
      }
    }
    // Within the folder, recent and open files' details read relative to it.
    if (root !== null)
      for (const { entry } of scored)
        if (entry.detail?.startsWith(`${root}/`)) entry.detail = entry.detail.slice(root.length + 1);
        else if (entry.detail === root) entry.detail = undefined;
    // Without a query, tabs then recent files, in their own order.
    if (q !== '') scored.sort((a, b) => b.score - a.score);
    return scored.slice(0, SHOWN_FILES).map((s) => s.entry);
  }

  return {
    search(query) {
      if (query.startsWith('>')) return filterEntries(options.commands(), query.slice(1));
      const { text, line } = splitLineQuery(query);
      const commands = line === null ? filterEntries(options.commands(), query) : [];
      const found = fileEntries(text, line);
      if (query.trim() === '') return [...commands, ...found];
      return readsLikeFileName(query) ? [...found, ...commands] : [...commands, ...found];
    },
    stale() {
      current = false;
    },
    prepare() {
      if (!current || filesRoot !== options.root() || Date.now() - walkedAt > FRESH_MS) void walk();
    },
    async ready() {
      if (!current || filesRoot !== options.root()) await walk();
      while (walking) await walking;
    },
  };
}
