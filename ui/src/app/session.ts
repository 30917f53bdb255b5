// The last session: the files open in the window, their order, the active
// one, the view mode and each file's cursor and top line, kept in the
// preferences store under its own key. It is written shortly after every
// change (so that a killed editor loses little) and once more when quitting
// begins; the closes of the quit itself are not recorded. At the next start
// without files on the command line the files come back. Unsaved text is not
// part of it: the snapshots carry that, and a file with a snapshot waiting
// is left to the recovery so that it is never open twice.

import { baseName, errorText } from '../base/names';
import { strings } from '../base/strings';
import type { DocumentRecord, KeyValueStore, StatResult, ViewMode } from '../base/types';
import type { EditorHandle } from '../editor/editor';
import { storedObject } from './stored-object';

export const SESSION_KEY = 'session';
/**
 * How long changes gather before the record is written: each write rewrites
 * the whole store file, so a moving cursor writes at most this often, and a
 * killed editor loses at most this much.
 */
export const SESSION_WRITE_DELAY_MS = 2000;

export interface SessionFile {
  path: string;
  /** The main selection, as offsets into the text. */
  anchor: number;
  head: number;
  /** The line at the top of the view, from 1. */
  top: number;
}

export interface SessionRecord {
  files: SessionFile[];
  /** Index into `files` of the active one. */
  active: number;
  mode: ViewMode;
}

const MODES: readonly ViewMode[] = ['source', 'live', 'read'];

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;

/** A stored value to a record; what does not fit is left out. */
export function parseSession(value: unknown): SessionRecord | null {
  const o = storedObject(value);
  if (o === null) return null;
  if (!Array.isArray(o.files)) return null;
  const files: SessionFile[] = [];
  for (const entry of o.files as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const f = entry as Record<string, unknown>;
    if (typeof f.path !== 'string' || f.path === '') continue;
    if (files.some((kept) => kept.path === f.path)) continue;
    files.push({
      path: f.path,
      anchor: isCount(f.anchor) ? f.anchor : 0,
      head: isCount(f.head) ? f.head : isCount(f.anchor) ? f.anchor : 0,
      top: isCount(f.top) && f.top > 0 ? f.top : 1,
    });
  }
  const active = isCount(o.active) && o.active < files.length ? o.active : 0;
  const mode = MODES.includes(o.mode as ViewMode) ? (o.mode as ViewMode) : 'live';
  return { files, active, mode };
}

/** The editor of a document as the session reads and places it. */
export type SessionEditor = Pick<EditorHandle, 'view' | 'topVisibleLine' | 'scrollToLine'>;

export interface SessionOptions {
  kv: KeyValueStore;
  /** The preference: false keeps nothing and restores nothing. */
  enabled(): boolean;
  docs: {
    getAll(): DocumentRecord[];
    getActive(): DocumentRecord | null;
    open(path: string): Promise<DocumentRecord>;
    openMany(
      paths: readonly string[],
      how?: { keepActive?: boolean; frontAfter?: number },
    ): Promise<{ opened: DocumentRecord[]; failures: unknown[] }>;
    setActive(id: string): void;
    move(id: string, index: number): void;
  };
  workspace: {
    globalMode(): ViewMode;
    effectiveMode(): ViewMode;
    presetMode(mode: ViewMode): void;
    editorFor(id: string): SessionEditor | null;
  };
  readView: {
    lineAtTop(): number | null;
    scrollToLine(line: number): void;
    refreshReadView(focus: boolean): Promise<void>;
  };
  stat(path: string): Promise<StatResult>;
  /** The files that did not open, one text each naming the file and why: shown together. */
  reportFailures(lines: string[]): void;
  /** Waits until the page has drawn what was just changed. */
  afterPaint(): Promise<void>;
  delayMs?: number;
}

export interface Session {
  /** Something shown changed: the record is written a moment later. */
  changed(): void;
  /** The view scrolled: the active file's top line is taken now, while it is shown. */
  scrolled(): void;
  /** Quitting begins: the record is written now, and the closes that follow are not recorded. */
  hold(): Promise<void>;
  /** The quit was cancelled: recording goes on. */
  release(): void;
  /**
   * Opens the files of the last session, except those in `skip` (the
   * recovery has them). Resolves with how many were opened.
   */
  restore(skip: ReadonlySet<string>): Promise<number>;
  /** Opens skipped files after all (their recovery was declined), in the session's order. */
  reopenSkipped(): Promise<void>;
}

export function createSession(options: SessionOptions): Session {
  const { kv, docs, workspace, readView } = options;
  const delay = options.delayMs ?? SESSION_WRITE_DELAY_MS;
  // The top line of each document, taken while it was shown; and where a
  // restored document is still to be placed when it is first shown.
  const tops = new Map<string, number>();
  const pending = new Map<string, number>();
  // The cursor of a restored document not shown yet (it has no editor).
  const pendingSelections = new Map<string, { anchor: number; head: number }>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let held = false;
  let restoring: Promise<number> | null = null;
  let restoreAsked = false;
  // The recovery was declined before the restore began: nothing is left to it.
  let declinedEarly = false;
  let skipped: SessionFile[] = [];
  let lastWritten = '';
  // A start that found no session stores none while nothing is open: the
  // store file is not written for nothing.
  let storedEmpty = false;

  function topOf(doc: DocumentRecord): number {
    const active = docs.getActive()?.id === doc.id;
    const editor = workspace.editorFor(doc.id);
    if (active && !pending.has(doc.id)) {
      if (workspace.effectiveMode() === 'read') {
        const line = readView.lineAtTop();
        if (line !== null) tops.set(doc.id, line);
      } else if (editor && !editor.view.dom.hidden) {
        tops.set(doc.id, editor.topVisibleLine());
      }
    }
    return pending.get(doc.id) ?? tops.get(doc.id) ?? 1;
  }

  function current(): SessionRecord {
    const files: SessionFile[] = [];
    let active = 0;
    const activeId = docs.getActive()?.id;
    for (const doc of docs.getAll()) {
      if (doc.path === null) continue;
      const main = workspace.editorFor(doc.id)?.view.state.selection.main ?? pendingSelections.get(doc.id);
      if (doc.id === activeId) active = files.length;
      files.push({ path: doc.path, anchor: main?.anchor ?? 0, head: main?.head ?? 0, top: topOf(doc) });
    }
    return { files, active, mode: workspace.globalMode() };
  }

  async function write(): Promise<void> {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (!options.enabled()) return;
    const record = current();
    const text = JSON.stringify(record);
    if (text === lastWritten || (storedEmpty && record.files.length === 0)) return;
    storedEmpty = false;
    lastWritten = text;
    try {
      await kv.set(SESSION_KEY, record);
    } catch {
      // the next change tries again
      lastWritten = '';
    }
  }

  /** A restored document shown for the first time goes to its line. */
  function placePending(): void {
    const doc = docs.getActive();
    if (!doc) return;
    const line = pending.get(doc.id);
    const editor = workspace.editorFor(doc.id);
    if (line === undefined || !editor) return;
    pending.delete(doc.id);
    placeSelection(doc.id, editor);
    tops.set(doc.id, line);
    if (workspace.effectiveMode() === 'read') {
      void readView.refreshReadView(false).then(() => {
        if (docs.getActive()?.id === doc.id) readView.scrollToLine(line);
      });
    } else {
      editor.scrollToLine(line);
    }
  }

  function changed(): void {
    if (restoring === null) placePending();
    if (held || restoring !== null || !options.enabled()) return;
    if (timer !== null) return;
    timer = setTimeout(() => void write(), delay);
  }

  function scrolled(): void {
    const doc = docs.getActive();
    if (!doc || held || restoring !== null) return;
    if (pending.has(doc.id)) return;
    topOf(doc);
    changed();
  }

  function placeSelection(id: string, editor: SessionEditor): void {
    const selection = pendingSelections.get(id);
    if (!selection) return;
    pendingSelections.delete(id);
    const length = editor.view.state.doc.length;
    editor.view.dispatch({
      selection: { anchor: Math.min(selection.anchor, length), head: Math.min(selection.head, length) },
    });
  }

  // Why a file of the record did not open: gone, or what the open said.
  async function failureOf(file: SessionFile, err: unknown): Promise<string> {
    try {
      if (!(await options.stat(file.path)).exists) return strings.session.gone(baseName(file.path) || file.path);
    } catch {
      // the open's own failure says what is wrong
    }
    return errorText(err);
  }

  function restored(doc: DocumentRecord, file: SessionFile): void {
    pendingSelections.set(doc.id, { anchor: file.anchor, head: file.head });
    pending.set(doc.id, file.top);
    const editor = workspace.editorFor(doc.id);
    if (editor) placeSelection(doc.id, editor);
  }

  /**
   * Opens files of the record, `first` (the one on screen) before the rest,
   * which are read as one batch behind it and keep it in front; the tabs
   * stay in the record's order. The failures are told in that order too.
   */
  async function openFiles(files: SessionFile[], first: SessionFile | null): Promise<Map<SessionFile, DocumentRecord>> {
    const failed = new Map<SessionFile, unknown>();
    const docsOf = new Map<SessionFile, DocumentRecord>();
    const take = async (batch: SessionFile[], how: { keepActive?: boolean; frontAfter?: number }) => {
      if (batch.length === 0) return;
      const { opened, failures } = await docs.openMany(
        batch.map((f) => f.path),
        how,
      );
      let f = 0;
      for (const file of batch) {
        const doc = opened.find((d) => d.path === file.path);
        if (doc) {
          docsOf.set(file, doc);
          restored(doc, file);
        } else if (f < failures.length) {
          failed.set(file, failures[f++]);
        }
      }
    };
    if (first) {
      await take([first], {});
      const doc = docsOf.get(first);
      if (doc) await placeFront(doc);
    }
    const front = first && docsOf.has(first) ? first : null;
    const rest = files.filter((f) => f !== first);
    // The one in front goes to its place among the others in the same change as they come.
    await take(rest, front ? { keepActive: true, frontAfter: files.indexOf(front) } : {});
    const lines = await Promise.all(files.filter((f) => failed.has(f)).map((f) => failureOf(f, failed.get(f))));
    if (lines.length > 0) options.reportFailures(lines);
    return docsOf;
  }

  /** The document on screen goes to its line as soon as its editor is drawn. */
  async function placeFront(target: DocumentRecord): Promise<void> {
    docs.setActive(target.id);
    const line = pending.get(target.id);
    const editor = workspace.editorFor(target.id);
    if (line === undefined || !editor) return;
    pending.delete(target.id);
    placeSelection(target.id, editor);
    tops.set(target.id, line);
    await options.afterPaint();
    editor.scrollToLine(line);
    await options.afterPaint();
  }

  async function run(skip: ReadonlySet<string>): Promise<number> {
    let record: SessionRecord | null = null;
    try {
      record = parseSession(await kv.get(SESSION_KEY));
    } catch {
      record = null;
    }
    if (!record || record.files.length === 0) {
      storedEmpty = true;
      return 0;
    }
    // Opened in Source, where every editor can be measured and scrolled;
    // the mode of the session comes back once the active file is placed.
    const modeBefore = workspace.globalMode();
    const files = record.files.filter((file) => {
      const left = skip.has(file.path) && !declinedEarly;
      if (left) skipped.push(file);
      return !left;
    });
    if (files.length > 0) workspace.presetMode('source');
    const activeFile = record.files[record.active];
    const docsOf = await openFiles(files, files.includes(activeFile) ? activeFile : null);
    if (docsOf.size === 0) {
      workspace.presetMode(modeBefore);
      return 0;
    }
    const target = docsOf.get(activeFile) ?? null;
    if (!target) {
      const last = docs.getActive();
      if (last) await placeFront(last);
    } else {
      docs.setActive(target.id);
    }
    // Read takes its place from the editor's top line, placed just above.
    workspace.presetMode(record.mode);
    return docsOf.size;
  }

  function restore(skip: ReadonlySet<string>): Promise<number> {
    restoreAsked = true;
    if (!options.enabled()) return Promise.resolve(0);
    const started = run(skip).finally(() => {
      restoring = null;
      changed();
    });
    restoring = started;
    return started;
  }

  async function reopenSkipped(): Promise<void> {
    if (!restoreAsked) {
      declinedEarly = true;
      return;
    }
    if (restoring) await restoring.catch(() => 0);
    const files = skipped;
    skipped = [];
    await openFiles(files, null);
    changed();
  }

  return {
    changed,
    scrolled,
    async hold() {
      held = true;
      await write();
    },
    release() {
      held = false;
      changed();
    },
    restore,
    reopenSkipped,
  };
}
