// The open documents: tab order, the active one, each document's file facts
// and dirty flag. The live text stays in the editors; the store only holds a
// document's text as last read or saved (its baseline) until the first edit,
// and a recovered document's text until its first save, so that a freshly
// mounted editor has something to start from.

import type {
  DocumentRecord,
  EditorConfigFile,
  Encoding,
  Eol,
  ExpectedFile,
  Indentation,
  Platform,
  ReadHead,
  ReadResult,
  ReadWatch,
  SnapshotRecord,
} from '../base/types';
import type { Prefs } from './prefs';
import { detectLanguage, languageById, sampleLines } from '../editor/language-detection';
import { indentationFor } from '../editor/indentation';
import { applySettings, settingsFor } from '../editor/editorconfig';
import { addRecent, addRecents, savePrefs } from './prefs';
import { baseName, errorText, folderOf } from '../base/names';
import { strings } from '../base/strings';
import { identityOf, isChangedOnDisk } from '../base/file-identity';
import { createSeenFiles, DiskConflict, type SaveOptions } from './seen-files';
import { openBatch, type BatchResult } from './open-batch';

export type { DocumentRecord } from '../base/types';

/** Files above this many bytes open read-only; exactly this many is still editable. */
export const READ_ONLY_LIMIT = 52428800;

export type UnsavedChoice = 'save' | 'discard' | 'cancel';
export type CloseResult = 'closed' | 'cancelled';
export type ExternalCheck = 'clean' | 'changed' | 'conflict';

export { DiskConflict, type SaveOptions } from './seen-files';

export interface DocumentDialogs {
  confirmUnsaved(name: string): Promise<UnsavedChoice> | UnsavedChoice;
}

export interface DocumentStoreOptions {
  platform: Platform;
  /** The live preferences record; recent files and overrides are changed on it directly. */
  prefs: Prefs;
  /** The mounted editor's text for a document id, or null when it has no editor. */
  getEditorText(id: string): string | null;
  /** Whether a document's editor holds the text last read or saved; told cheaply. */
  textSaved?(id: string): boolean;
  dialogs: DocumentDialogs;
  onSaved?(doc: DocumentRecord): void;
  onClosed?(id: string): void;
  onChanged?(): void;
  /**
   * Marks a read or write under way; the returned function ends the mark,
   * and its `paint`, when there, shows it at once and waits until it is drawn.
   */
  busy?(text: string): BusyEnd;
}

export interface BusyEnd {
  (): void;
  paint?(): Promise<void>;
  /** A new text for the same mark (how far the work is). */
  say?(text: string): void;
}

/**
 * Texts at least this long hold the page for a noticeable while when their
 * editor is built, with no frame drawn meanwhile: the progress mark is shown
 * and drawn before that, however quickly the bytes arrived.
 */
const LARGE_TEXT = 4 * 1048576;

/** What a batch open brought: the documents in the order asked, and each failure's error. */
export interface OpenedMany {
  opened: DocumentRecord[];
  failures: unknown[];
}

export interface ManyHow {
  keepActive?: boolean;
  frontAfter?: number;
}

export interface DocumentStore {
  open(path: string): Promise<DocumentRecord>;
  /**
   * Opens several files as one batch: read side by side, added in the order
   * given, the last one opened in front (or the one in front kept, with
   * `keepActive`, which may also put that one after the documents of the
   * first `frontAfter` paths); the store tells its change and takes the recent files
   * once, at the end. A failure does not stop the others.
   */
  openMany(paths: readonly string[], how?: ManyHow): Promise<OpenedMany>;
  /** A file or folder renamed on disk: the documents at or below `from` now live under `to`. */
  renamePath?(from: string, to: string): void;
  openPicked(): Promise<DocumentRecord[]>;
  newUntitled(): DocumentRecord;
  newRecovered(snapshot: SnapshotRecord, at?: number): DocumentRecord;
  getActive(): DocumentRecord | null;
  getAll(): DocumentRecord[];
  setActive(id: string): void;
  /** Puts a document's tab at another place in the tab order (clamped to the ends). */
  move(id: string, index: number): void;
  /** A choice given beforehand answers the unsaved-changes question without asking it. */
  close(id: string, choice?: UnsavedChoice): Promise<CloseResult>;
  /**
   * `dirty` false: the text is the one last read or saved. The document is
   * still dirty while its form differs from the file's or it is a recovered
   * one. `text` may be a getter: it is only called while the document still
   * has its baseline.
   */
  applyEdit(id: string, text: string | (() => string), dirty: boolean): void;
  /** Fails with a `DiskConflict` when another program changed the file since it was last read or written. */
  save(id: string, options?: SaveOptions): Promise<void>;
  saveAs(id: string, path: string): Promise<void>;
  /**
   * The user has seen the file's state on disk (kept their text over it, or
   * been told it was deleted): the next save may write over that state.
   */
  acknowledge(id: string, seen: ExpectedFile): void;
  /** What a save of the document to its own path expects to find there. */
  expectedFile(id: string): ExpectedFile | undefined;
  /** Takes a new read of the document's file in place of its text as last read (a reload). */
  takeReload(id: string, read: ReadResult): void;
  /** The text is no longer on disk (its file went, or cannot be read): closing must ask. */
  markUnsaved(id: string): void;
  /** Reads a document's file again as it was first read (its chosen encoding, if any). */
  readAgain(id: string): Promise<ReadResult>;
  overrideLanguage(id: string, languageId: string): void;
  /**
   * Reads a document's file again in another encoding, in place of its text
   * (the caller has asked about unsaved changes), and remembers the choice
   * for its path.
   */
  reopen(id: string, encoding: Encoding): Promise<void>;
  /** The form a save will write, as the user converted it (or undid that). */
  setForm(id: string, form: { encoding: Encoding; eol: Eol; mixed: boolean }): void;
  /** The user's choice of tabs or spaces for one document. */
  setIndentation(id: string, indentation: Indentation): void;
  adoptLanguage(id: string, languageId: string): void;
  registerExternalCheck(id: string, diskMtimeMs: number): ExternalCheck;
  keepExternal(id: string, diskMtimeMs: number): void;
  loadedText(id: string): string | null;
}

/** The name shown for a path: its base name, or the whole path when that is empty. */
function nameOf(path: string): string {
  return baseName(path) || path;
}

export function isReadOnly(doc: DocumentRecord): boolean {
  return doc.size !== null && doc.size > READ_ONLY_LIMIT;
}

/** Shown read-only: too large, not read exactly in its encoding, or only its first screen in. */
export function isLocked(doc: DocumentRecord): boolean {
  return isReadOnly(doc) || doc.inexact === true || doc.opening === true;
}

/** The file name offered by the save dialog for a document. */
export function suggestedSaveName(doc: DocumentRecord): string {
  if (doc.recoveredFrom !== null) return baseName(doc.recoveredFrom) || doc.name;
  if (doc.path !== null || doc.name.includes('.')) return doc.name;
  const ext = languageById(doc.languageId)?.exts[0] || 'txt';
  return `${doc.name}.${ext}`;
}

/**
 * The folder the save dialog starts in for a document: its file's, or for a
 * recovered one the folder it was recovered from; null for a new document
 * (the host then offers the folder used last, else the documents folder).
 */
export function saveFolder(doc: DocumentRecord): string | null {
  return folderOf(doc.path ?? doc.recoveredFrom);
}

function fail(message: string): Error {
  return new Error(message);
}

export function createDocumentStore(options: DocumentStoreOptions): DocumentStore {
  const { platform, prefs, getEditorText, dialogs } = options;
  // Within a batch the change is told once, at its end.
  let batching = 0;
  let changedInBatch = false;
  let recentInBatch: string[] = [];
  const changed = () => {
    if (batching > 0) changedInBatch = true;
    else options.onChanged?.();
  };
  async function tracked<T>(text: string, work: (mark: BusyEnd | undefined) => Promise<T>): Promise<T> {
    const done = options.busy?.(text);
    try {
      return await work(done);
    } finally {
      done?.();
    }
  }

  const docs: DocumentRecord[] = [];
  let activeId: string | null = null;
  let counter = 0;
  const baselines = new Map<string, string>();
  const recoveredTexts = new Map<string, string>();
  // The text of a document whose file went or cannot be read, until its
  // editor takes it: the baseline no longer stands for the saved text.
  const keptTexts = new Map<string, string>();
  const keptDiskTimes = new Map<string, number>();
  const seen = createSeenFiles();
  // The form each document's file has on disk, to tell a conversion undone
  // from one still to be saved.
  const savedForms = new Map<string, string>();
  const formKey = (f: { encoding: Encoding; eol: Eol; mixed?: boolean }) => `${f.encoding}/${f.eol}/${f.mixed ? 1 : 0}`;
  const inSavedForm = (doc: DocumentRecord) => {
    const saved = savedForms.get(doc.id);
    return saved === undefined || saved === formKey({ encoding: doc.encoding, eol: doc.eol, mixed: doc.mixedEol });
  };
  // Reads in progress by path, so that a second open of the same path joins
  // the first instead of creating a twin record.
  const opening = new Map<string, Promise<DocumentRecord>>();

  const nextId = () => `doc-${++counter}`;
  const find = (id: string) => docs.find((d) => d.id === id);
  // The user's default, for texts and languages that show no indentation of their own.
  const indentFor = (text: string, languageId: string) =>
    indentationFor(text, languageId, {
      style: prefs.insertSpaces === false ? 'tab' : 'space',
      size: prefs.tabSize ?? 4,
      tabWidth: prefs.tabSize ?? 4,
    });
  const detect = (path: string, text: string) => detectLanguage(path, sampleLines(text), prefs.overrides).id;

  function remember(path: string): void {
    if (batching > 0) recentInBatch.push(path);
    else addRecent(platform.prefs, prefs, path);
  }

  function append(doc: DocumentRecord): void {
    docs.push(doc);
    activeId = doc.id;
  }

  function setActive(id: string): void {
    if (id === activeId || !find(id)) return;
    activeId = id;
    changed();
  }

  function move(id: string, index: number): void {
    const from = docs.findIndex((d) => d.id === id);
    if (from < 0 || !Number.isFinite(index)) return;
    const to = Math.min(Math.max(Math.trunc(index), 0), docs.length - 1);
    if (to === from) return;
    const [doc] = docs.splice(from, 1);
    docs.splice(to, 0, doc);
    changed();
  }

  async function readAndAdd(path: string): Promise<DocumentRecord> {
    // Any name opens: reading the content refuses what is not text.
    const name = nameOf(path);
    // Until the new tab's editor is built, not only until the bytes are in:
    // a large text takes its own while to lay out.
    return tracked(strings.documents.opening(name), (mark) => readAndAddOpenable(path, name, mark));
  }

  // The `.editorconfig` files around a path; none when they cannot be read,
  // which only costs the file its configured indentation.
  async function editorConfigFiles(path: string): Promise<EditorConfigFile[]> {
    try {
      return (await platform.editorConfigFiles?.(path)) ?? [];
    } catch {
      return [];
    }
  }

  function readIn(path: string, encoding: Encoding | undefined, watch?: ReadWatch): Promise<ReadResult> {
    if (watch) return platform.readDocument(path, encoding, watch);
    return encoding ? platform.readDocument(path, encoding) : platform.readDocument(path);
  }

  // What a read says about the file's form, and which form is on disk.
  function takeFacts(doc: DocumentRecord, read: ReadResult): void {
    if (read.exact === false) doc.inexact = true;
    else delete doc.inexact;
    if (read.mixedEol) doc.mixedEol = true;
    else delete doc.mixedEol;
    savedForms.set(doc.id, formKey({ encoding: doc.encoding, eol: doc.eol, mixed: doc.mixedEol }));
  }

  // A large file's first screen, shown read-only under a document of its
  // own until the whole text is in; nothing about the file is known yet.
  function addFirstScreen(path: string, name: string, head: ReadHead): DocumentRecord {
    const languageId = detect(path, head.content);
    const doc: DocumentRecord = {
      id: nextId(),
      path,
      name,
      languageId,
      dirty: false,
      encoding: head.encoding,
      eol: 'lf',
      mtimeMs: null,
      size: head.size,
      imported: platform.isMobile,
      recoveredFrom: null,
      identity: null,
      indentation: indentFor(head.content, languageId),
      opening: true,
    };
    append(doc);
    baselines.set(doc.id, head.content);
    changed();
    return doc;
  }

  async function readAndAddOpenable(path: string, name: string, mark?: BusyEnd): Promise<DocumentRecord> {
    let read;
    const configs = editorConfigFiles(path);
    let first: DocumentRecord | null = null;
    const share = (part: number) => strings.documents.openingShare(name, Math.floor(part * 100));
    const watch: ReadWatch = {
      head: async (head) => {
        // The mark first, so that the frame with the first screen has it too.
        mark?.say?.(share(0));
        const drawn = mark?.paint?.();
        first = addFirstScreen(path, name, head);
        await drawn;
      },
    };
    try {
      read = await readIn(path, platform.legacyEncodings ? prefs.encodings?.[path] : undefined, watch);
    } catch (err) {
      // The first screen goes with the read that failed.
      if (first) discard(first);
      throw fail(strings.documents.openFailed(name, errorText(err)));
    }
    const shown: DocumentRecord | null = first;
    if (read.content.length >= LARGE_TEXT) {
      if (shown) mark?.say?.(share(1));
      await mark?.paint?.();
    }
    const settings = settingsFor(path, await configs);
    // Closed while the rest was read.
    if (shown && !docs.includes(shown)) return shown;
    return addRead(path, name, read, settings, shown);
  }

  // A whole read taken in as a document: the first screen's, or a new one.
  function addRead(
    path: string,
    name: string,
    read: ReadResult,
    settings: ReturnType<typeof settingsFor>,
    shown: DocumentRecord | null,
  ): DocumentRecord {
    const languageId = detect(path, read.content);
    const seen = indentFor(read.content, languageId);
    const facts = {
      languageId,
      encoding: read.encoding,
      eol: read.eol,
      mtimeMs: read.mtimeMs,
      size: read.size,
      identity: identityOf(read),
      indentation: applySettings(seen, settings) ?? seen,
    };
    const doc: DocumentRecord = shown
      ? Object.assign(shown, facts)
      : { id: nextId(), path, name, dirty: false, imported: platform.isMobile, recoveredFrom: null, ...facts };
    delete doc.opening;
    if (read.writable === false) doc.writable = false;
    takeFacts(doc, read);
    if (!shown) append(doc);
    baselines.set(doc.id, read.content);
    remember(path);
    changed();
    return doc;
  }

  async function open(path: string): Promise<DocumentRecord> {
    const existing = docs.find((d) => d.path === path);
    if (existing) {
      setActive(existing.id);
      return existing;
    }
    const pending = opening.get(path);
    if (pending) {
      const doc = await pending;
      setActive(doc.id);
      return doc;
    }
    const started = readAndAdd(path);
    opening.set(path, started);
    try {
      return await started;
    } finally {
      opening.delete(path);
    }
  }

  // One file of a batch read whole, with its `.editorconfig` settings.
  async function readWhole(path: string): Promise<{ read: ReadResult; settings: ReturnType<typeof settingsFor> }> {
    const configs = editorConfigFiles(path);
    let read;
    try {
      read = await readIn(path, platform.legacyEncodings ? prefs.encodings?.[path] : undefined);
    } catch (err) {
      throw fail(strings.documents.openFailed(nameOf(path), errorText(err)));
    }
    return { read, settings: settingsFor(path, await configs) };
  }

  // Puts a document's tab right after the last of others (where it stands when they are none).
  function placeAfter(id: string, others: DocumentRecord[]): void {
    const from = docs.findIndex((d) => d.id === id);
    const last = Math.max(-1, ...others.map((d) => docs.indexOf(d)));
    if (last < 0) return;
    move(id, from < last ? last : last + 1);
  }

  async function openMany(paths: readonly string[], how: ManyHow = {}): Promise<OpenedMany> {
    // One file keeps the single open's road, with its first screen of a large file.
    if (paths.length === 1 && !how.keepActive) {
      try {
        return { opened: [await open(paths[0])], failures: [] };
      } catch (err) {
        return { opened: [], failures: [err] };
      }
    }
    const front = activeId;
    const mark = options.busy?.(strings.documents.openingMany(0, paths.length));
    let result: BatchResult = { opened: [], openedAt: [], failures: [] };
    batching += 1;
    try {
      result = await openBatch(paths, {
        known: (path) => docs.some((d) => d.path === path) || opening.has(path),
        read: readWhole,
        find: (path) => docs.find((d) => d.path === path),
        add: (path, whole) => addRead(path, nameOf(path), whole.read, whole.settings, null),
        open,
        front: (doc) => void (activeId = doc.id),
        progress: (done, total) => mark?.say?.(strings.documents.openingMany(done, total)),
      });
    } finally {
      if (how.keepActive && front !== null && find(front)) {
        activeId = front;
        const after = how.frontAfter;
        if (after !== undefined)
          placeAfter(
            front,
            result.opened.filter((_, n) => result.openedAt[n] < after),
          );
      }
      batching -= 1;
      const recent = recentInBatch;
      recentInBatch = [];
      if (batching === 0) {
        addRecents(platform.prefs, prefs, recent);
        if (changedInBatch) {
          changedInBatch = false;
          changed();
        }
      }
      mark?.();
    }
    return { opened: result.opened, failures: result.failures };
  }

  async function openPicked(): Promise<DocumentRecord[]> {
    const paths = await platform.pickOpen();
    const { opened, failures } = await openMany(paths);
    if (failures.length > 0) throw failures[0];
    return opened;
  }

  function newUntitled(): DocumentRecord {
    const doc: DocumentRecord = {
      id: nextId(),
      path: null,
      name: strings.documents.untitled,
      languageId: 'markdown',
      dirty: false,
      encoding: 'utf-8',
      eol: 'lf',
      mtimeMs: null,
      size: null,
      imported: false,
      recoveredFrom: null,
      identity: null,
      indentation: indentFor('', 'markdown'),
    };
    append(doc);
    changed();
    return doc;
  }

  // A snapshot's document comes back as it was: at its own path, in its own
  // form and language, dirty, at its place among the tabs. `at` is the tab
  // position, clamped to the tabs open now.
  function newRecovered(snapshot: SnapshotRecord, at?: number): DocumentRecord {
    const { path, text } = snapshot;
    const languageId = snapshot.languageId ?? (path === null ? 'markdown' : detect(path, text));
    const doc: DocumentRecord = {
      id: nextId(),
      path,
      name: path === null ? snapshot.name : nameOf(path),
      languageId,
      dirty: true,
      encoding: snapshot.encoding,
      eol: snapshot.eol,
      mtimeMs: snapshot.mtimeMs,
      size: snapshot.size,
      imported: false,
      recoveredFrom: null,
      identity: snapshot.identity ?? null,
      indentation: indentFor(text, languageId),
    };
    const place = at === undefined ? docs.length : Math.max(0, Math.min(at, docs.length));
    docs.splice(place, 0, doc);
    activeId = doc.id;
    recoveredTexts.set(doc.id, text);
    if (path !== null) savedForms.set(doc.id, formKey(doc));
    changed();
    return doc;
  }

  function applyEdit(id: string, text: string | (() => string), dirty: boolean): void {
    const doc = find(id);
    if (!doc) return;
    let next = dirty;
    const baseline = baselines.get(id);
    // Without a baseline there is nothing to compare, and the whole text of
    // a large document is not worth building at every keystroke.
    if (baseline !== undefined) {
      if ((typeof text === 'string' ? text : text()) === baseline) next = false;
      else baselines.delete(id);
    }
    // The editor has the text now.
    keptTexts.delete(id);
    if (!next && (recoveredTexts.has(id) || !inSavedForm(doc))) next = true;
    if (next !== doc.dirty) {
      doc.dirty = next;
      changed();
    }
  }

  function expectedFile(id: string): ExpectedFile | undefined {
    const doc = find(id);
    return doc ? seen.expected(doc) : undefined;
  }

  async function writeTo(doc: DocumentRecord, target: string, how: SaveOptions = {}): Promise<void> {
    // Its editor holds the first screen only.
    if (doc.opening) throw fail(strings.documents.stillOpening(doc.name));
    // A document never shown is still the text it was read or recovered with.
    const text = getEditorText(doc.id) ?? loadedText(doc.id);
    if (text === null) throw fail(strings.documents.noEditor(doc.name));
    // Over its own file only when that is still the file it last read or
    // wrote (or the state the user has seen since); another path was
    // chosen in the save dialog, which asked about replacing.
    const expected = target === doc.path && !how.overwrite ? expectedFile(doc.id) : undefined;
    let written;
    try {
      written = await tracked(strings.documents.saving(nameOf(target)), () =>
        expected === undefined
          ? platform.writeDocument(target, text, { encoding: doc.encoding, eol: doc.eol })
          : platform.writeDocument(target, text, { encoding: doc.encoding, eol: doc.eol }, expected),
      );
    } catch (err) {
      const message = strings.documents.saveFailed(nameOf(target), errorText(err));
      if (isChangedOnDisk(err)) throw new DiskConflict(doc.id, message);
      throw fail(message);
    }
    doc.identity = identityOf(written);
    seen.forget(doc.id);
    const moved = target !== doc.path;
    doc.path = target;
    doc.name = nameOf(target);
    doc.mtimeMs = written.mtimeMs;
    doc.recoveredFrom = null;
    delete doc.writable;
    // One style is on disk now, in the encoding just written.
    delete doc.mixedEol;
    savedForms.set(doc.id, formKey(doc));
    if (moved) {
      doc.languageId = detect(target, text);
      remember(target);
    }
    recoveredTexts.delete(doc.id);
    // Typing may go on while the write is under way (autosave): text that
    // reached the editor after the snapshot taken above is not on disk, so
    // the document must stay dirty or a later close would not ask.
    const now = getEditorText(doc.id);
    if (now === null || now === text) {
      doc.dirty = false;
      baselines.set(doc.id, text);
    } else {
      doc.dirty = true;
      baselines.delete(doc.id);
    }
    options.onSaved?.(doc);
    try {
      if (moved && platform.isMobile && doc.imported) await platform.shareDocument(target);
    } finally {
      changed();
    }
  }

  async function save(id: string, options?: SaveOptions): Promise<void> {
    const doc = find(id);
    if (!doc) return;
    if (doc.path === null) {
      const target = await platform.pickSave(suggestedSaveName(doc), 'text', saveFolder(doc));
      if (target === null) return;
      await writeTo(doc, target);
      return;
    }
    await writeTo(doc, doc.path, options);
  }

  async function saveAs(id: string, path: string): Promise<void> {
    const doc = find(id);
    if (!doc) return;
    await writeTo(doc, path);
  }

  async function close(id: string, given?: UnsavedChoice): Promise<CloseResult> {
    const doc = find(id);
    if (!doc) return 'closed';
    if (doc.dirty) {
      // The question, or the save dialog, is about the document on screen:
      // a quit or a close from elsewhere shows it first.
      if (given !== 'discard') setActive(id);
      const choice = given ?? (await dialogs.confirmUnsaved(doc.name));
      if (choice === 'save') {
        await save(id);
        if (doc.dirty) return 'cancelled';
      } else if (choice !== 'discard') {
        return 'cancelled';
      }
    }
    discard(doc);
    return 'closed';
  }

  // Takes a document out, with no question.
  function discard(doc: DocumentRecord): void {
    const id = doc.id;
    // Another close may have finished while this one waited on its prompt.
    const index = docs.indexOf(doc);
    if (index < 0) return;
    docs.splice(index, 1);
    baselines.delete(id);
    recoveredTexts.delete(id);
    keptTexts.delete(id);
    keptDiskTimes.delete(id);
    seen.forget(id);
    savedForms.delete(id);
    if (activeId === id) {
      activeId = docs.length === 0 ? null : docs[Math.max(0, index - 1)].id;
    }
    options.onClosed?.(id);
    changed();
  }

  function overrideLanguage(id: string, languageId: string): void {
    const doc = find(id);
    if (!doc) return;
    prefs.overrides[doc.path ?? doc.name] = languageId;
    doc.languageId = languageId;
    void savePrefs(platform.prefs, prefs);
    changed();
  }

  async function reopen(id: string, encoding: Encoding): Promise<void> {
    const doc = find(id);
    if (!doc || doc.path === null || doc.opening) return;
    const path = doc.path;
    let read;
    try {
      read = await tracked(strings.documents.opening(doc.name), () => platform.readDocument(path, encoding));
    } catch (err) {
      throw fail(strings.documents.openFailed(doc.name, errorText(err)));
    }
    // Closed, or moved by a Save As, while the read was under way.
    if (find(id) !== doc || doc.path !== path) return;
    doc.encoding = read.encoding;
    doc.eol = read.eol;
    takeRead(doc, read);
    prefs.encodings = { ...prefs.encodings, [path]: encoding };
    void savePrefs(platform.prefs, prefs);
    changed();
  }

  // A read of the document's own file, in place of what it had read before.
  function takeRead(doc: DocumentRecord, read: ReadResult): void {
    const id = doc.id;
    doc.encoding = read.encoding;
    doc.eol = read.eol;
    doc.mtimeMs = read.mtimeMs;
    doc.size = read.size;
    doc.identity = identityOf(read);
    doc.dirty = false;
    if (read.writable === false) doc.writable = false;
    else delete doc.writable;
    takeFacts(doc, read);
    baselines.set(id, read.content);
    recoveredTexts.delete(id);
    keptTexts.delete(id);
    keptDiskTimes.delete(id);
    seen.forget(id);
  }

  function takeReload(id: string, read: ReadResult): void {
    const doc = find(id);
    if (!doc) return;
    takeRead(doc, read);
    changed();
  }

  function markUnsaved(id: string): void {
    const doc = find(id);
    if (!doc) return;
    const baseline = baselines.get(id);
    // A document never shown has no editor to hold its text.
    if (baseline !== undefined && getEditorText(id) === null) keptTexts.set(id, baseline);
    baselines.delete(id);
    if (!doc.dirty) {
      doc.dirty = true;
      changed();
    }
  }

  function readAgain(id: string): Promise<ReadResult> {
    const doc = find(id);
    if (!doc || doc.path === null) return Promise.reject(fail(strings.commands.notOnDisk(doc?.name ?? '')));
    const chosen = platform.legacyEncodings ? prefs.encodings?.[doc.path] : undefined;
    return readIn(doc.path, chosen);
  }

  function setForm(id: string, form: { encoding: Encoding; eol: Eol; mixed: boolean }): void {
    const doc = find(id);
    if (!doc) return;
    doc.encoding = form.encoding;
    doc.eol = form.eol;
    if (form.mixed) doc.mixedEol = true;
    else delete doc.mixedEol;
    // Back in the form on disk with the text untouched since: clean again.
    const text = baselines.get(id);
    const onDisk = savedForms.get(id) === formKey(form);
    const same = options.textSaved ? options.textSaved(id) : text !== undefined && getEditorText(id) === text;
    doc.dirty = !(onDisk && same) || recoveredTexts.has(id);
    changed();
  }

  function setIndentation(id: string, indentation: Indentation): void {
    const doc = find(id);
    if (!doc) return;
    doc.indentation = { ...indentation };
    changed();
  }

  function adoptLanguage(id: string, languageId: string): void {
    const doc = find(id);
    if (!doc || doc.languageId === languageId) return;
    doc.languageId = languageId;
    changed();
  }

  function registerExternalCheck(id: string, diskMtimeMs: number): ExternalCheck {
    if (platform.isMobile) return 'clean';
    const doc = find(id);
    if (!doc || doc.mtimeMs === null) return 'clean';
    if (keptDiskTimes.get(id) === diskMtimeMs || doc.mtimeMs === diskMtimeMs) return 'clean';
    return doc.dirty ? 'conflict' : 'changed';
  }

  function keepExternal(id: string, diskMtimeMs: number): void {
    if (find(id)) keptDiskTimes.set(id, diskMtimeMs);
  }

  function loadedText(id: string): string | null {
    return baselines.get(id) ?? recoveredTexts.get(id) ?? keptTexts.get(id) ?? null;
  }

  function renamePath(from: string, to: string): void {
    let moved = false;
    for (const doc of docs) {
      if (doc.path === null || (doc.path !== from && !doc.path.startsWith(`${from}/`))) continue;
      doc.path = to + doc.path.slice(from.length);
      doc.name = baseName(doc.path);
      moved = true;
    }
    if (moved) changed();
  }

  return {
    open,
    openMany,
    renamePath,
    openPicked,
    newUntitled,
    newRecovered,
    getActive: () => (activeId === null ? null : (find(activeId) ?? null)),
    getAll: () => docs.slice(),
    setActive,
    move,
    close,
    applyEdit,
    save,
    saveAs,
    overrideLanguage,
    reopen,
    setForm,
    setIndentation,
    adoptLanguage,
    registerExternalCheck,
    keepExternal,
    loadedText,
    acknowledge: (id, state) => {
      if (find(id)) seen.acknowledge(id, state);
    },
    expectedFile,
    takeReload,
    markUnsaved,
    readAgain,
  };
}
