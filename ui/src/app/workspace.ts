// The view modes and the editors behind the open documents. One editor per
// open document, created the first time the document is shown and kept
// (hidden) while it stays open; `refreshWorkspace` redraws after every change
// of the document store by comparing with what it showed last, so running it
// often is cheap.

import {
  EditorSelection,
  Prec,
  StateEffect,
  Transaction,
  type ChangeDesc,
  type ChangeSet,
  type EditorState,
  type Extension,
  type SelectionRange,
  type Text,
} from '@codemirror/state';
import { isolateHistory } from '@codemirror/commands';
import { EditorView } from '@codemirror/view';
import type { DocumentRecord, Platform, ViewMode } from '../base/types';
import type { ThemeId } from '../editor/themes';
import type { Prefs } from './prefs';
import type { DocumentStore } from './documents';
import { isLocked, isReadOnly } from './documents';
import { windowTitle } from './window-title';
import { errorText, folderOf } from '../base/names';
import { strings } from '../base/strings';
import { announce } from '../chrome/announcer';
import { createEditor, type EditorHandle, type LivePreviewOptions, type WritingModes } from '../editor/editor';
import { languageById } from '../editor/language-detection';
import { encodingLabel, eolLabel, type StatusRecord } from '../chrome/shell/status-bar';
import { convertForm, documentForm, formOf, settleForm, sameForm, type DocumentForm } from '../editor/document-form';
import type { TabRecord } from '../chrome/shell/tabs';
import { wordCountDelta } from '../editor/word-counter';
import { DEFAULT_INDENTATION, indentationLabel, sameIndentation } from '../editor/indentation';
import { LIVE_PREVIEW_LIMIT } from '../editor/live-preview/limit';
import { writingCounts } from './writing';
import { lineChanges } from '../editor/line-diff';

/** How long a notice about a file's form stays: long enough to read a sentence. */
const NOTICE_MS = 6000;
const NOTICE_SETTLE_MS = 400;

export type { StatusRecord, TabRecord };

/** What the workspace asks of the window chrome. */
export interface WorkspaceChrome {
  setTabs(tabs: TabRecord[], activeId: string | null): void;
  setTitle(text: string): void;
  setMode(mode: ViewMode): void;
  setModeAvailable(available: boolean): void;
  setStatus(status: StatusRecord): void;
  renderEmptyState(recentFiles: string[]): void;
}

/** The reading view's side of the mode changes. */
export interface WorkspaceReadView {
  /** Bring the reading view up to date, taking the focus when asked. */
  refreshReadView(focus: boolean): unknown;
  /** Hand the scroll position back to the editor before leaving Read. */
  leaveReadView(): unknown;
  /** A Markdown document is shown: get ready for Read while idle. */
  prepareReadView?(): unknown;
}

export interface WorkspaceWordCounter {
  wordsFor(docId: string, text: () => string | Text, version?: object, markdown?: boolean): number;
  edited(docId: string, before: object, after: object, delta: () => number, changes?: ChangeDesc): void;
  selectionWords?(docId: string, doc: Text, ranges: readonly SelectionRange[], markdown?: boolean): number;
  sessionWords?(docId: string): number;
  forget(docId: string): void;
}

export interface WorkspaceOptions {
  docs: Pick<DocumentStore, 'getActive' | 'getAll' | 'applyEdit' | 'loadedText'> &
    Partial<Pick<DocumentStore, 'setForm'>>;
  /** The live preferences record (read for wrap, line numbers and the recent files). */
  prefs: Prefs;
  platform: Pick<Platform, 'openExternal' | 'assistiveTechnology'>;
  chrome: WorkspaceChrome;
  /** The editor area; editors are appended to it. */
  editorArea: HTMLElement;
  /** The reading view's scroll container, shown only in Read. */
  readScroller: HTMLElement;
  /** The status bar's read-only label. */
  readOnlyBadge?: HTMLElement | null;
  /** The formatting bar, when the page has one. */
  formattingBar?: () => HTMLElement | null;
  showToast(text: string, durationMs?: number): void;
  wordCounter: WorkspaceWordCounter;
  resolvedTheme(): ThemeId;
  /** The cursor or the text of an editor, or the mode, changed. */
  onViewChange?(): void;
  /** Edit reactions, after the store has taken the new text. */
  afterEdit?(docId: string): void;
  /** Every change of an editor's text, with the texts before and after it. */
  onDocChanges?(docId: string, before: Text, changes: ChangeSet, after: Text): void;
  /** The application's command keymap, appended to every editor at high precedence. */
  commandKeymap?(): Extension;
  /** Focus and typewriter modes for every editor. */
  writingModes?(): WritingModes;
  /** Where Live loads a resolved image address from (the host's image route on the desktop). */
  imageUrl?(resolved: string): string;
  /** Absent until the reading view exists; Read then shows an empty scroller. */
  readView?: WorkspaceReadView | null;
}

export interface Workspace {
  /** The global mode: `live` at start, one value for all documents. */
  globalMode(): ViewMode;
  effectiveMode(): ViewMode;
  setMode(mode: ViewMode): void;
  /** Puts the global mode back as a session left it, without the requests' refusals and their toasts. */
  presetMode(mode: ViewMode): void;
  applyMode(): void;
  applyLive(editor: EditorHandle, doc: DocumentRecord): void;
  updateVisibility(): void;
  mountEditor(doc: DocumentRecord, text?: string): EditorHandle;
  remountEditor(): void;
  refreshWorkspace(): void;
  checkLiveSize(doc: DocumentRecord): void;
  updateStatus(): void;
  activeEditor(): EditorHandle | null;
  editorFor(docId: string): EditorHandle | null;
  /** A document's editor text, or null without an editor (the store's text source). */
  editorText(docId: string): string | null;
  /** A document's editor state, or null without an editor. */
  editorState(docId: string): EditorState | null;
  /** Whether a document's editor holds the text last read or saved. */
  textSaved(docId: string): boolean;
  /** The text last read or saved is no longer on disk: no text counts as saved until the next save. */
  forgetSaved(docId: string): void;
  /** Every mounted editor, for theme changes. */
  allEditors(): EditorHandle[];
  /** Builds a document's editor again from the store's text (after a read in another encoding). */
  replaceEditor(docId: string): void;
  /** Takes the form a save wrote into the document's editor, outside its undo history. */
  formSaved(doc: DocumentRecord): void;
  /**
   * Puts a document's text as read again from disk into its editor: one
   * undo step, only the part that differs replaced, so the cursor and the
   * scroll stay where they were. Nothing without an editor (it is built
   * from the store's text when shown).
   */
  reloadText(doc: DocumentRecord, text: string): void;
  /** Converts the active document's form as one undo step; false when nothing changed. */
  convertActive(change: { encoding?: DocumentForm['encoding']; eol?: DocumentForm['eol'] }): boolean;
}

/** The form a document record describes. */
export function recordForm(doc: DocumentRecord): DocumentForm {
  return { encoding: doc.encoding, eol: doc.eol, mixed: doc.mixedEol === true };
}

export { folderOf };

const isMarkdown = (doc: DocumentRecord | null | undefined): boolean => doc?.languageId === 'markdown';

export function createWorkspace(options: WorkspaceOptions): Workspace {
  const { docs, prefs, chrome, editorArea, readScroller, wordCounter } = options;
  const text = strings.workspace;

  let mode: ViewMode = 'live';
  let shownId: string | null = null;
  let tabSignature = '';
  const editors = new Map<string, EditorHandle>();
  // Editors showing a large file's first screen, built again from the whole
  // text once it is in.
  const firstScreens = new Set<string>();
  const appliedLanguages = new Map<string, string>();
  // The wrap and line-number settings each editor was built with: they are
  // fixed at its creation, so one shown after a change is built again.
  const builtWith = new Map<string, string>();
  const layoutKey = () => `${prefs.wrap}/${prefs.lineNumbers}`;
  // Each document's text as last read or saved, as its editor's own
  // document. Comparing with it skips the parts both still share, so an
  // undo back to the saved text is told cheaply even in a large file.
  const savedDocs = new Map<string, Text>();
  const textSaved = (id: string): boolean => {
    const saved = savedDocs.get(id);
    const editor = editors.get(id);
    return saved !== undefined && editor !== undefined && editor.view.state.doc.eq(saved);
  };
  const appliedIndentations = new Map<string, DocumentRecord['indentation']>();
  const readOnlyWarned = new Set<string>();
  const inexactWarned = new Set<string>();
  const mixedWarned = new Set<string>();
  // A document's notice waits until its tab has stayed in front for a moment:
  // several files opened at once each pass through the front, and a notice
  // for each would be replaced by the next before anyone could read it.
  let settling: { id: string; timer: ReturnType<typeof setTimeout> } | null = null;
  function noticeOnceSettled(id: string, warned: Set<string>, message: () => string): void {
    if (settling?.id === id) return;
    if (settling) clearTimeout(settling.timer);
    settling = {
      id,
      timer: setTimeout(() => {
        settling = null;
        if (docs.getActive()?.id !== id || warned.has(id)) return;
        warned.add(id);
        toast(message(), NOTICE_MS);
      }, NOTICE_SETTLE_MS),
    };
  }
  const liveWarned = new Set<string>();

  const toast = (message: string, durationMs?: number) => options.showToast(message, durationMs);
  const activeEditor = (): EditorHandle | null => {
    const doc = docs.getActive();
    return (doc && editors.get(doc.id)) || null;
  };

  function textLength(doc: DocumentRecord): number {
    // Only the first screen is in: the file's size stands for the text to come.
    if (doc.opening) return doc.size ?? 0;
    const editor = editors.get(doc.id);
    if (editor) return editor.view.state.doc.length;
    return docs.loadedText(doc.id)?.length ?? 0;
  }

  function effectiveMode(): ViewMode {
    const doc = docs.getActive();
    if (!doc || !isMarkdown(doc)) return 'source';
    if (mode === 'live' && textLength(doc) > LIVE_PREVIEW_LIMIT) return 'source';
    return mode;
  }

  function liveOptions(doc: DocumentRecord): LivePreviewOptions {
    const live: LivePreviewOptions = {
      baseDir: folderOf(doc.path),
      math: options.prefs.math,
      openExternal: (url: string) => {
        options.platform.openExternal(url).catch((err: unknown) => toast(errorText(err)));
      },
    };
    if (options.imageUrl) live.imageUrl = (url) => options.imageUrl!(url);
    if (options.platform.assistiveTechnology) live.accessible = true;
    return live;
  }

  function applyLive(editor: EditorHandle, doc: DocumentRecord): void {
    const wanted = mode === 'live' && isMarkdown(doc);
    const tooLarge = wanted && (doc.opening ? textLength(doc) : editor.view.state.doc.length) > LIVE_PREVIEW_LIMIT;
    if (tooLarge && !liveWarned.has(doc.id)) {
      liveWarned.add(doc.id);
      toast(text.tooLargeForLive);
    }
    editor.setLive(wanted && !tooLarge ? liveOptions(doc) : null);
  }

  function updateVisibility(): void {
    const doc = docs.getActive();
    const reading = effectiveMode() === 'read';
    readScroller.hidden = !reading;
    for (const [id, editor] of editors) editor.view.dom.hidden = reading || id !== doc?.id;
    const formattingBar = options.formattingBar?.();
    if (formattingBar) formattingBar.hidden = reading || !doc || !isMarkdown(doc);
    chrome.setModeAvailable(isMarkdown(doc));
  }

  function updateStatus(): void {
    const doc = docs.getActive();
    if (options.readOnlyBadge) {
      const locked = doc?.writable === false && !isReadOnly(doc);
      const inexact = doc?.inexact === true && !isReadOnly(doc);
      const badgeWasHidden = options.readOnlyBadge.hidden;
      options.readOnlyBadge.hidden = !(doc && (isReadOnly(doc) || locked || inexact));
      options.readOnlyBadge.textContent = inexact
        ? strings.app.inexactBadge(encodingLabel(doc.encoding))
        : locked
          ? strings.app.notWritableBadge
          : strings.app.readOnlyBadge;
      options.readOnlyBadge.classList.toggle('ne-readonly-inexact', inexact);
      if (inexact) options.readOnlyBadge.title = strings.commands.titles['enc.reopen'];
      else options.readOnlyBadge.removeAttribute('title');
      if (badgeWasHidden && !options.readOnlyBadge.hidden) announce(options.readOnlyBadge.textContent ?? '');
    }
    const editor = doc && editors.get(doc.id);
    if (!doc || !editor) return;
    const state = editor.view.state;
    const head = state.selection.main.head;
    const line = state.doc.lineAt(head);
    const language = languageById(doc.languageId)?.name ?? text.plainText;
    editor.setAccessibleName(strings.chrome.editorName(doc.name, language));
    const markdown = isMarkdown(doc);
    const selected = state.selection.ranges.filter((r) => !r.empty);
    // A file still opening has only its first screen here: no count rather than a wrong one.
    const words = doc.opening ? 0 : wordCounter.wordsFor(doc.id, () => state.doc, state.doc, markdown);
    chrome.setStatus({
      ...writingCounts(wordCounter, prefs.sessionGoal, doc, state.doc, selected, markdown),
      name: doc.name,
      language,
      line: line.number,
      col: head - line.from + 1,
      words,
      encoding: encodingLabel(doc.encoding),
      eol: eolLabel(doc.eol, doc.mixedEol === true),
      indentation: indentationLabel(doc.indentation ?? DEFAULT_INDENTATION),
      mode: effectiveMode(),
    });
  }

  function applyMode(): void {
    const effective = effectiveMode();
    const doc = docs.getActive();
    const editor = doc && editors.get(doc.id);
    // Before anything changes: the reading view takes the editor's top line
    // from the layout on screen. Measured after the changes below, a whole
    // new layout of the editor would hold up the first look at the article.
    if (doc && editor && effective === 'read') void options.readView?.refreshReadView(true);
    chrome.setMode(effective);
    if (doc && editor) {
      applyLive(editor, doc);
      updateVisibility();
    } else if (!doc) {
      updateVisibility();
    }
    updateStatus();
    options.onViewChange?.();
  }

  function setMode(requested: ViewMode): void {
    const doc = docs.getActive();
    if (doc) {
      if (!isMarkdown(doc)) {
        toast(text.modeForMarkdown(text.modeLabels[requested]));
        applyMode();
        return;
      }
      if (requested === 'live' && isReadOnly(doc)) {
        toast(text.readOnly);
        applyMode();
        return;
      }
      if (requested === 'live' && textLength(doc) > LIVE_PREVIEW_LIMIT) {
        liveWarned.add(doc.id);
        toast(text.tooLargeForLive);
        applyMode();
        return;
      }
    }
    const leavingRead = effectiveMode() === 'read' && requested !== 'read';
    if (leavingRead) {
      if (options.readView) void options.readView.leaveReadView();
    }
    mode = requested;
    applyMode();
    // Without a reading view nobody else hands the focus back to the editor.
    if (leavingRead && !options.readView) activeEditor()?.focus();
  }

  // The lines a large file will have, told by its first screen: as many per
  // byte as there.
  function expectedLines(doc: DocumentRecord, head: string): number | undefined {
    if (!doc.opening || !doc.size) return undefined;
    const bytes = doc.encoding.startsWith('utf-16') ? head.length * 2 : new TextEncoder().encode(head).length;
    const breaks = head.split('\n').length - 1;
    return bytes > 0 ? (doc.size * breaks) / bytes : undefined;
  }

  function mountEditor(doc: DocumentRecord, initialText?: string): EditorHandle {
    const text = initialText ?? docs.loadedText(doc.id) ?? '';
    // The first fill puts in the text the store already holds: no edit to
    // compare with the loaded text (which would build the whole text again).
    let filled = false;
    const editor = createEditor({
      parent: editorArea,
      languageId: doc.languageId,
      theme: options.resolvedTheme(),
      wrap: prefs.wrap,
      lineNumbers: prefs.lineNumbers,
      readOnly: isLocked(doc),
      indentation: doc.indentation,
      spelling: prefs.spelling,
      lines: expectedLines(doc, text),
      onUpdate: (newText) => {
        if (filled) docs.applyEdit(doc.id, newText, !textSaved(doc.id));
        options.afterEdit?.(doc.id);
      },
    });
    // A new editor must not show through the reading view or another tab.
    editor.view.dom.hidden = effectiveMode() === 'read' || docs.getActive()?.id !== doc.id;
    editor.view.dispatch({
      effects: StateEffect.appendConfig.of([
        Prec.high(options.commandKeymap?.() ?? []),
        documentForm(recordForm(doc)),
        EditorView.updateListener.of((update) => {
          // A conversion, or its undo: the store takes the form a save will write.
          // (The form arriving with this configuration is none.)
          const before = formOf(update.startState);
          const form = formOf(update.state);
          if (before && form && !sameForm(before, form)) docs.setForm?.(doc.id, form);
          if (update.docChanged) {
            const { startState, state, changes } = update;
            options.onDocChanges?.(doc.id, startState.doc, changes, state.doc);
            wordCounter.edited(
              doc.id,
              startState.doc,
              state.doc,
              () => wordCountDelta(startState.doc, state.doc, changes),
              changes,
            );
          }
          if (update.docChanged || update.selectionSet) {
            updateStatus();
            options.onViewChange?.();
          }
        }),
      ]),
    });
    const writing = options.writingModes?.();
    if (writing) editor.setWritingModes(writing);
    editors.set(doc.id, editor);
    builtWith.set(doc.id, layoutKey());
    if (doc.opening) firstScreens.add(doc.id);
    appliedLanguages.set(doc.id, doc.languageId);
    appliedIndentations.set(doc.id, doc.indentation);
    const fillStart = performance.now();
    editor.setText(text);
    filled = true;
    // A dirty document rebuilt (a new wrap setting) keeps the saved text it had.
    if (!doc.dirty) savedDocs.set(doc.id, editor.view.state.doc);
    // Read by the editor benchmark: what taking in the first text costs.
    performance.measure('tolvane:editor-fill', { start: fillStart });
    applyLive(editor, doc);
    return editor;
  }

  function remountEditor(): void {
    const doc = docs.getActive();
    const old = doc && editors.get(doc.id);
    if (!doc || !old) return;
    const keptText = old.getText();
    const { anchor, head } = old.view.state.selection.main;
    old.destroy();
    editors.delete(doc.id);
    appliedLanguages.delete(doc.id);
    const editor = mountEditor(doc, keptText);
    const length = editor.view.state.doc.length;
    editor.view.dispatch({
      selection: EditorSelection.single(Math.min(anchor, length), Math.min(head, length)),
      scrollIntoView: true,
    });
    if (effectiveMode() !== 'read') editor.focus();
  }

  function refreshWorkspace(): void {
    const all = docs.getAll();
    const openIds = new Set(all.map((d) => d.id));
    for (const id of [...editors.keys()]) if (!openIds.has(id)) dropEditor(id);

    // A first screen scrolled meanwhile: the whole text opens at the same line.
    let keptTop: { id: string; pos: number } | null = null;
    for (const id of [...firstScreens]) {
      const doc = all.find((d) => d.id === id);
      if (!doc || doc.opening) continue;
      const old = editors.get(id);
      if (old && old.view.scrollDOM.scrollTop > 0) {
        const { view } = old;
        const top = view.scrollDOM.getBoundingClientRect().top - view.documentTop;
        keptTop = { id, pos: view.lineBlockAtHeight(top).from };
      }
      dropEditor(id);
    }

    const active = docs.getActive();
    const signature =
      all.map((d) => `${d.id}:${d.name}:${d.dirty ? 1 : 0}${d.missing ? 'x' : ''}`).join('|') +
      '#' +
      (active?.id ?? '');
    if (signature !== tabSignature) {
      tabSignature = signature;
      chrome.setTabs(
        all.map(({ id, name, dirty, missing }) => (missing ? { id, name, dirty, missing } : { id, name, dirty })),
        active?.id ?? null,
      );
    }

    if (!active) {
      shownId = null;
      readScroller.hidden = true;
      chrome.setTitle(windowTitle(null));
      chrome.setModeAvailable(false);
      chrome.renderEmptyState(prefs.recentFiles);
      const formattingBar = options.formattingBar?.();
      if (formattingBar) formattingBar.hidden = true;
      if (options.readOnlyBadge) options.readOnlyBadge.hidden = true;
      return;
    }

    let editor = editors.get(active.id) ?? mountEditor(active);
    if (builtWith.get(active.id) !== layoutKey()) {
      remountEditor();
      editor = editors.get(active.id) ?? editor;
    }
    if (keptTop?.id === active.id) {
      editor.view.dispatch({ effects: EditorView.scrollIntoView(keptTop.pos, { y: 'start', yMargin: 0 }) });
    }
    if (active.id !== shownId) {
      shownId = active.id;
      updateVisibility();
      // It may have been hidden while its size changed.
      editor.view.requestMeasure();
      if (effectiveMode() !== 'read') editor.focus();
    }
    if (isReadOnly(active) && !readOnlyWarned.has(active.id)) {
      readOnlyWarned.add(active.id);
      toast(text.readOnly);
    } else if (active.inexact && !inexactWarned.has(active.id)) {
      noticeOnceSettled(active.id, inexactWarned, () => text.inexact(active.name, encodingLabel(active.encoding)));
    } else if (active.mixedEol && !mixedWarned.has(active.id)) {
      noticeOnceSettled(active.id, mixedWarned, () => text.mixedEol(active.name, eolLabel(active.eol)));
    }
    if (appliedLanguages.get(active.id) !== active.languageId) {
      void editor.setLanguage(active.languageId);
      appliedLanguages.set(active.id, active.languageId);
    }
    if (active.indentation && !sameIndentation(appliedIndentations.get(active.id), active.indentation)) {
      editor.setIndentation(active.indentation);
      appliedIndentations.set(active.id, active.indentation);
    }
    applyLive(editor, active);
    chrome.setTitle(windowTitle(active));
    const effective = effectiveMode();
    chrome.setMode(effective);
    updateVisibility();
    if (effective === 'read') void options.readView?.refreshReadView(false);
    else if (isMarkdown(active)) options.readView?.prepareReadView?.();
    updateStatus();
  }

  function checkLiveSize(doc: DocumentRecord): void {
    const editor = editors.get(doc.id);
    if (!editor || mode !== 'live' || !isMarkdown(doc) || liveWarned.has(doc.id)) return;
    if (editor.view.state.doc.length <= LIVE_PREVIEW_LIMIT) return;
    liveWarned.add(doc.id);
    toast(text.tooLargeForLive);
    applyMode();
  }

  // Takes a document's editor away, to be built again from the store's text
  // when the document is next shown; in the same task, so no frame shows
  // the area without it.
  function dropEditor(docId: string): void {
    editors.get(docId)?.destroy();
    editors.delete(docId);
    firstScreens.delete(docId);
    appliedLanguages.delete(docId);
    appliedIndentations.delete(docId);
    builtWith.delete(docId);
    savedDocs.delete(docId);
    wordCounter.forget(docId);
    if (shownId === docId) shownId = null;
  }

  function replaceEditor(docId: string): void {
    const doc = docs.getAll().find((d) => d.id === docId);
    if (!editors.has(docId) || !doc) return;
    dropEditor(docId);
    inexactWarned.delete(docId);
    mixedWarned.delete(docId);
    refreshWorkspace();
  }

  function formSaved(doc: DocumentRecord): void {
    const editor = editors.get(doc.id);
    // Still dirty: typing went on during the write, and what was written is
    // no longer at hand as a document to compare with.
    if (editor && !doc.dirty) savedDocs.set(doc.id, editor.view.state.doc);
    else savedDocs.delete(doc.id);
    // After the text saved is known: settling the form (a mixed file now in
    // one style) asks the store whether the text is the saved one.
    if (editor) settleForm(editor.view, recordForm(doc));
  }

  function reloadText(doc: DocumentRecord, next: string): void {
    const editor = editors.get(doc.id);
    if (!editor) return;
    const { view } = editor;
    const start = performance.now();
    const changes = lineChanges(view.state.doc.toString(), next);
    if (changes.length > 0) {
      view.dispatch({
        changes,
        annotations: [isolateHistory.of('full'), Transaction.userEvent.of('reload')],
      });
    }
    settleForm(view, recordForm(doc));
    // The disk's text is the saved one now: an undo back to the old text is unsaved.
    savedDocs.set(doc.id, view.state.doc);
    // Read by the reload benchmark.
    performance.measure('tolvane:reload-in-place', { start });
  }

  return {
    globalMode: () => mode,
    effectiveMode,
    setMode,
    presetMode: (requested) => {
      if (effectiveMode() === 'read' && requested !== 'read') void options.readView?.leaveReadView();
      mode = requested;
      applyMode();
    },
    applyMode,
    applyLive,
    updateVisibility,
    mountEditor,
    remountEditor,
    refreshWorkspace,
    checkLiveSize,
    updateStatus,
    activeEditor,
    editorFor: (id) => editors.get(id) ?? null,
    editorText: (id) => editors.get(id)?.getText() ?? null,
    editorState: (id) => editors.get(id)?.view.state ?? null,
    textSaved,
    forgetSaved: (id) => void savedDocs.delete(id),
    allEditors: () => [...editors.values()],
    replaceEditor,
    formSaved,
    reloadText,
    convertActive: (change) => {
      const editor = activeEditor();
      return editor ? convertForm(editor.view, change) : false;
    },
  };
}
