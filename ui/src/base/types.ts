// Records shared across the workspace. Field names of the host records are
// part of the host protocol and must not change.

import type { Encoding } from './encodings';

export type { Encoding } from './encodings';
export type Eol = 'lf' | 'crlf';
export type ViewMode = 'source' | 'live' | 'read';

export interface ReadResult {
  content: string;
  encoding: Encoding;
  eol: Eol;
  size: number | null;
  mtimeMs: number | null;
  /** False when the desktop host finds that the user may not write the file. */
  writable?: boolean;
  /** False when the text is not the file's bytes read exactly: it must not be saved over them. */
  exact?: boolean;
  /** True when the file's line breaks are not all of `eol`'s style: a save changes some. */
  mixedEol?: boolean;
}

export interface WriteResult {
  mtimeMs: number;
}

export interface StatResult {
  exists: boolean;
  mtimeMs: number | null;
  size: number | null;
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

export interface Platform {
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
  writeDocument(path: string, text: string, form: { encoding: Encoding; eol: Eol }): Promise<WriteResult>;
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
}

export interface SnapshotRecord {
  id: string;
  path: string | null;
  name: string;
  text: string;
  mtimeMs: number | null;
  savedAt: number;
}
