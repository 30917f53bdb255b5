// Records shared across the workspace. Field names of the host records are
// part of the host protocol and must not change.

import type { Encoding } from './encodings';

export type { Encoding } from './encodings';
export type Eol = 'lf' | 'crlf';
export type ViewMode = 'source' | 'live' | 'read';

/** Which file a path named when it was last read or written (the desktop host's device and inode numbers). */
export interface FileIdentity {
  dev: number;
  ino: number;
  size: number;
  mtimeMs: number;
}

/**
 * What a save expects to find at its path: the file as last read or
 * written, or no file at all (the user has seen it deleted).
 */
export type ExpectedFile = FileIdentity | 'absent';

export interface ReadResult {
  content: string;
  encoding: Encoding;
  eol: Eol;
  size: number | null;
  mtimeMs: number | null;
  dev?: number;
  ino?: number;
  /** False when the desktop host finds that the user may not write the file. */
  writable?: boolean;
  /** False when the text is not the file's bytes read exactly: it must not be saved over them. */
  exact?: boolean;
  /** True when the file's line breaks are not all of `eol`'s style: a save changes some. */
  mixedEol?: boolean;
}

export interface WriteResult {
  mtimeMs: number;
  dev?: number;
  ino?: number;
  size?: number;
}

export interface StatResult {
  exists: boolean;
  mtimeMs: number | null;
  size: number | null;
  dev?: number | null;
  ino?: number | null;
}

/** Another program changed an open document's file: something is there now, or nothing is. */
export interface FileChange {
  path: string;
  change: 'changed' | 'deleted';
}

/** How a document indents: tabs or spaces, columns per level, columns per tab. */
export interface Indentation {
  style: 'tab' | 'space';
  /** Columns per indent level. With tabs, this is the tab width. */
  size: number;
  /** Columns a tab character takes on screen. */
  tabWidth: number;
}

/** One `.editorconfig` file: the folder it lies in and its text. */
export interface EditorConfigFile {
  dir: string;
  text: string;
}

export interface KeyValueStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  /**
   * Called once for each damaged store file found and moved aside (or left
   * where it is when it could not be moved); one found before the handler
   * was given is handed to it at once.
   */
  onDamage?(handler: (damage: StoreDamage) => void): void;
}

/** A store file that could not be read, as the host reports it. */
export interface StoreDamage {
  path: string;
  /** Where it was moved; null when it could not be moved (`notMoved` says why). */
  movedTo: string | null;
  reason: string;
  /** The keys read out of it into the fresh store. */
  salvaged: string[];
  notMoved?: string;
}

/** The formats a document is exported to besides PDF. */
export type ExportFormat = 'docx' | 'odt' | 'epub' | 'latex' | 'html';

export type SaveKind = 'text' | 'pdf' | ExportFormat;

/** An export through pandoc: the Markdown, where it goes, and where its pictures are found. */
export interface PandocExport {
  path: string;
  format: ExportFormat;
  text: string;
  /** The document's folder; null for a document never saved. */
  folder: string | null;
}

/** The first screen of a large file, to show while the rest is read; nothing about the file is settled by it. */
export interface ReadHead {
  content: string;
  encoding: Encoding;
  /** The whole file's size in bytes. */
  size: number | null;
}

/** What a read shows while it is under way. */
export interface ReadWatch {
  /** A large file's first screen; the rest waits until this resolves (its frame drawn). */
  head(head: ReadHead): Promise<void>;
}

/** An entry of a folder as the tree shows it. */
export interface FolderEntry {
  name: string;
  folder: boolean;
  /** Named by an ignore file (or inside a folder that is). */
  ignored?: boolean;
  /** The name begins with a dot. */
  hidden?: boolean;
}

/** The files below a folder that no ignore file names, relative to it. */
export interface FolderFiles {
  files: string[];
  /** The walk stopped at its limit. */
  truncated: boolean;
}

/** What find in folder looks for, and in which files (globs on the path below the folder). */
export interface FolderSearchQuery {
  pattern: string;
  regex: boolean;
  matchCase: boolean;
  wholeWord: boolean;
  include: string[];
  exclude: string[];
}

/** A matching line; columns and ranges are in the line's UTF-16 units. */
export interface FolderSearchLine {
  line: number;
  /** Where the first match starts in the whole line. */
  column: number;
  /** The line, cut around the matches when long. */
  text: string;
  before: string;
  after: string;
  ranges: Array<[number, number]>;
}

export interface FolderSearchFile {
  path: string;
  matches: number;
  lines: FolderSearchLine[];
}

/** A finished search: files read and matched, and those skipped by kind or size. */
export interface FolderSearchTotals {
  searched: number;
  files: number;
  matches: number;
  binary: number;
  tooLarge: number;
  unreadable: number;
  tooSlow: number;
  stopped: boolean;
  limited: boolean;
}

/** Folders on disk: listed, followed and changed by the host. */
export interface FolderAccess {
  isFolder(path: string): Promise<boolean>;
  pickFolder(): Promise<string | null>;
  /** The entries of `root/dir` (dir relative to root, '' for root), folders first, in natural order. */
  list(root: string, dir: string): Promise<FolderEntry[]>;
  files(root: string): Promise<FolderFiles>;
  watch(path: string): Promise<void>;
  unwatch(path: string): Promise<void>;
  unwatchAll(): Promise<void>;
  /** Called with a watched folder's path a moment after entries in it came, went or were renamed. */
  onChanged(handler: (path: string) => void): () => void;
  createFile(path: string): Promise<void>;
  createFolder(path: string): Promise<void>;
  rename(from: string, to: string): Promise<void>;
  trash(path: string): Promise<void>;
  reveal(path: string): Promise<void>;
  /**
   * Searches the files below root (none of `skip`); files with matches arrive
   * through `onSearchResults` under the same id while it runs.
   */
  search(id: string, root: string, query: FolderSearchQuery, skip: string[]): Promise<FolderSearchTotals>;
  stopSearch(id: string): Promise<void>;
  onSearchResults(handler: (id: string, files: FolderSearchFile[]) => void): () => void;
}

export interface Platform {
  /** Folders on disk; absent where the page reaches no file system (a browser, a phone). */
  folders?: FolderAccess;
  pickOpen(): Promise<string[]>;
  /**
   * `kind` chooses the dialog's file-type filter: text and code files, or
   * the one type of an export. The dialog starts in `folder`, or without one where the platform
   * sees fit (the folder used last, else the user's documents folder).
   */
  pickSave(suggestedName: string, kind?: SaveKind, folder?: string | null): Promise<string | null>;
  /**
   * Reads a file; with an encoding, in that one instead of the one detected.
   * A watch is shown a large file's first screen and the progress of the
   * rest where the platform can give them.
   */
  readDocument(path: string, encoding?: Encoding, watch?: ReadWatch): Promise<ReadResult>;
  /**
   * Writes a file. With `expected`, the platform refuses to write over
   * anything else at the path (`CHANGED_ON_DISK` in the failure's text).
   */
  writeDocument(
    path: string,
    text: string,
    form: { encoding: Encoding; eol: Eol },
    expected?: ExpectedFile,
  ): Promise<WriteResult>;
  statDocument(path: string): Promise<StatResult>;
  /**
   * The `.editorconfig` files that may apply to a file, nearest folder
   * first; absent where the page reaches no file system.
   */
  editorConfigFiles?(path: string): Promise<EditorConfigFile[]>;
  importDocument(path: string, displayName?: string): Promise<string>;
  shareDocument(path: string): Promise<void>;
  printDocument(): Promise<void>;
  exportPdf(path: string): Promise<void>;
  /**
   * Puts text on the system clipboard, whole or in pieces taken in order
   * (the clipboard changes once all have come); absent where the page's
   * own clipboard serves.
   */
  writeClipboard?(text: string | AsyncIterable<string>, flavour?: { html?: boolean }): Promise<void>;
  /**
   * Converts a document through pandoc and writes the file (as a save does);
   * fails with pandoc's own error text, or a message naming the package when
   * it is not installed. Absent where no pandoc can be run (a browser).
   */
  exportWithPandoc?(request: PandocExport): Promise<void>;
  /** Stops the pandoc export under way. */
  cancelExport?(): Promise<void>;
  prefs: KeyValueStore;
  openExternal(url: string): Promise<void>;
  onOpenWithFiles(handler: (paths: string[]) => void): () => void;
  takeOpenWithFiles?: () => Promise<string[]>;
  onResume(handler: () => void): () => void;
  /** Watches exactly these files of open documents; absent where nothing is watched (a browser). */
  watchDocuments?(paths: string[]): Promise<void>;
  /** Another program's change to a watched file. */
  onFileChanged?(handler: (change: FileChange) => void): () => void;
  setWindowBackground?: (color: string) => Promise<void>;
  /**
   * The font families among `families` that the page's web view would take,
   * in order; absent where the engine's own font matching is left alone (a
   * browser).
   */
  fontFamilies?: (families: string[]) => Promise<string[]>;
  showWindow?: () => Promise<void>;
  isMobile: boolean;
  canExportPdf: boolean;
  /** A screen reader (or other assistive technology) reads the window. */
  assistiveTechnology?: boolean;
  /**
   * Whether files are read and written in the legacy encodings too, and may
   * be read again in another one; absent or false where only the UTF forms
   * are carried (a browser).
   */
  legacyEncodings?: boolean;
  /**
   * Whether the page runs in the desktop host, whose runs can reopen the
   * files left open by the last one; absent or false in a browser, which
   * keeps no session.
   */
  keepsSession?: boolean;
}

export interface DocumentRecord {
  id: string;
  path: string | null;
  name: string;
  languageId: string;
  dirty: boolean;
  encoding: Encoding;
  eol: Eol;
  mtimeMs: number | null;
  size: number | null;
  imported: boolean;
  recoveredFrom: string | null;
  /** The file as last read or written; null without a file, or where the platform cannot tell. */
  identity: FileIdentity | null;
  /** False while the file is known to refuse writing (Save As still works). */
  writable?: boolean;
  /** Read from the file when it opened, or chosen by the user; four spaces when absent. */
  indentation?: Indentation;
  /** True when the text is not the file's bytes read exactly: shown read-only. */
  inexact?: boolean;
  /** True until the next save when the file's line breaks were of more than one style. */
  mixedEol?: boolean;
  /** True while only a large file's first screen is in: shown read-only, never written. */
  opening?: boolean;
  /** True while its file is known to be deleted or moved away on disk. */
  missing?: boolean;
}

/** Which file a path named when it was last read or written; another file, or this one changed, differs. */
export interface FileIdentity {
  dev: number;
  ino: number;
  size: number;
  mtimeMs: number;
}

/** A document's unsaved text as a snapshot keeps it, with what is needed to put it back in place. */
export interface SnapshotRecord {
  /** Where it is stored, for its removal once it has been dealt with. */
  key: string;
  /** The document's id in the run that wrote it. */
  id: string;
  path: string | null;
  name: string;
  text: string;
  encoding: Encoding;
  eol: Eol;
  /** Null where the snapshot does not say (one of an older form). */
  languageId: string | null;
  /** The file it was based on, as last read or written; null when unknown. */
  identity: FileIdentity | null;
  mtimeMs: number | null;
  size: number | null;
  /** The main selection, as offsets into the text. */
  anchor: number;
  head: number;
  /** Its place among the tabs, from 0; null when unknown. */
  tab: number | null;
  savedAt: number;
}
