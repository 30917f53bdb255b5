// One CodeMirror view per open document, with seven reconfigurable slots
// (language, theme, live preview, highlight, indentation, spelling, focus and
// typewriter modes) so that those can change
// without rebuilding the editor. Wrap and line numbers are fixed at creation.

import { Compartment, EditorSelection, EditorState, Prec, Transaction, type Extension, Text } from '@codemirror/state';
import {
  EditorView,
  drawSelection,
  dropCursor,
  highlightActiveLine,
  highlightActiveLineGutter,
  keymap,
  lineNumbers as lineNumberGutter,
} from '@codemirror/view';
import { history } from '@codemirror/commands';
import { bracketMatching, indentOnInput, type LanguageSupport } from '@codemirror/language';
import { closeBrackets } from '@codemirror/autocomplete';
import { lineDirection } from './line-direction';
import type { ThemeId } from './themes';
import { loadLanguageSupport } from './language-support';
import { editorKeymap, editorPriorityKeymap } from './keymaps';
import { themeHighlighting, themeRules } from './themes';
import { livePreviewExtension, type LivePreviewOptions } from './live-preview/extension';
import { DEFAULT_INDENTATION, indentationExtension, indentKeymap, type Indentation } from './indentation';
import { lazyChunk } from '../base/lazy-chunk';
import { spellingExtension } from './spelling';
import { focusMode, type FocusUnit } from './focus-mode';
import { centreNow, typewriterMode } from './typewriter';
import { findExtensions } from './search/find';
import { lineGapFit } from './line-gap-fit';

/** Focus mode (off, or what it keeps bright) and typewriter mode. */
export interface WritingModes {
  focus: FocusUnit | null;
  typewriter: boolean;
}

function writingExtension(modes: WritingModes): Extension {
  return [modes.focus ? focusMode(modes.focus) : [], modes.typewriter ? typewriterMode() : []];
}

export interface EditorOptions {
  parent: HTMLElement;
  languageId: string;
  theme: ThemeId;
  wrap: boolean;
  lineNumbers: boolean;
  readOnly: boolean;
  /** Tabs or spaces and their widths; four spaces when not given. */
  indentation?: Indentation;
  /** Spell check wanted; it applies to prose (Markdown and plain text) only. */
  spelling?: boolean;
  /**
   * How many lines the text will have once all of it is in, for an editor
   * that shows the first screen of a large file: the line numbers' column
   * is as wide from the start as it will be then.
   */
  lines?: number;
  /**
   * After every change of the document: `text` builds the whole new text on
   * demand (once, however often it is called), so that a keystroke in a
   * large document copies nothing unless someone needs the string.
   */
  onUpdate: (text: () => string, changed: boolean) => void;
}

export type { LivePreviewOptions };

export interface EditorHandle {
  view: EditorView;
  /** Loads and installs a language; settles when this request is done (applied or dropped). */
  setLanguage(languageId: string): Promise<void>;
  /** Settles once the language asked for last is installed (or given up). */
  languageReady(): Promise<void>;
  setTheme(theme: ThemeId | string): void;
  setLive(options: LivePreviewOptions | null): void;
  setIndentation(indentation: Indentation): void;
  /** Turns the spell check on or off (prose only). */
  setSpelling(on: boolean): void;
  /** The name a screen reader gives the text ("notes.md, Markdown"). */
  setAccessibleName(name: string): void;
  setWritingModes(modes: WritingModes): void;
  getText(): string;
  topVisibleLine(): number;
  scrollToLine(line: number): void;
  setText(text: string, keepSelection?: boolean): void;
  destroy(): void;
  focus(): void;
}

/**
 * After "replace all" the text has the keyboard again, so that the next
 * Ctrl+Z (or Edit > Undo) undoes the replacement; the panel's button would
 * otherwise keep it, and the editor's keys would not be heard.
 */
const backToTextAfterReplaceAll = EditorView.updateListener.of((update) => {
  if (!update.transactions.some((tr) => tr.isUserEvent('input.replace.all'))) return;
  // Not while the update is still being applied.
  setTimeout(() => {
    if (!update.view.hasFocus) update.view.focus();
  }, 0);
});

/** The fixed part of every editor, in this order. */
const baseEditorExtensions: readonly Extension[] = [
  history(),
  drawSelection(),
  dropCursor(),
  EditorState.allowMultipleSelections.of(true),
  indentOnInput(),
  bracketMatching(),
  closeBrackets(),
  highlightActiveLine(),
  lineDirection,
  ...findExtensions,
  backToTextAfterReplaceAll,
  keymap.of(indentKeymap),
  keymap.of(editorKeymap),
  Prec.high(keymap.of(editorPriorityKeymap)),
];

type MarkdownSetup = typeof import('./markdown-setup');
// Null while the chunk cannot be loaded.
const loadMarkdownSetup: () => Promise<MarkdownSetup | null> = lazyChunk(() => import('./markdown-setup'), null);

export function createEditor(options: EditorOptions): EditorHandle {
  const languageSlot = new Compartment();
  const themeSlot = new Compartment();
  const liveSlot = new Compartment();
  const highlightSlot = new Compartment();
  const indentSlot = new Compartment();
  const spellSlot = new Compartment();
  const nameSlot = new Compartment();
  let accessibleName = '';
  const writingSlot = new Compartment();
  let writing: WritingModes = { focus: null, typewriter: false };
  let spelling = options.spelling === true;
  let languageNow = options.languageId;

  let generation = 0;
  let destroyed = false;
  let live: { on: boolean; baseDir: string | null; math: boolean } = { on: false, baseDir: null, math: false };

  const extensions: Extension[] = [...baseEditorExtensions];
  if (options.lineNumbers) extensions.push(lineNumberGutter(), highlightActiveLineGutter());
  if (options.lineNumbers && options.lines) {
    // The column's own rule: the widest number in the font's digits, and
    // its padding (5px and 3px).
    const digits = String(Math.max(9, Math.round(options.lines))).length;
    extensions.push(EditorView.theme({ '.cm-lineNumbers .cm-gutterElement': { minWidth: `calc(${digits}ch + 8px)` } }));
  }
  if (options.wrap) extensions.push(EditorView.lineWrapping, lineGapFit);
  extensions.push(
    highlightSlot.of(themeHighlighting(options.theme)),
    languageSlot.of([]),
    themeSlot.of(themeRules(options.theme)),
    liveSlot.of([]),
    indentSlot.of(indentationExtension(options.indentation ?? DEFAULT_INDENTATION)),
    spellSlot.of(spellingExtension(spelling, languageNow)),
    nameSlot.of([]),
    writingSlot.of([]),
  );
  if (options.readOnly) extensions.push(EditorState.readOnly.of(true), EditorView.editable.of(false));
  // The string of the current document, kept until the next change once
  // built: several readers may want it after one edit.
  let built: { doc: Text; text: string } | null = null;
  const textOf = (doc: Text): string => {
    if (built?.doc !== doc) built = { doc, text: doc.toString() };
    return built.text;
  };
  extensions.push(
    EditorView.updateListener.of((update) => {
      if (!update.docChanged) return;
      built = null; // a string of the old text is no use to anyone
      const doc = update.state.doc;
      options.onUpdate(() => textOf(doc), true);
    }),
  );

  const view = new EditorView({
    state: EditorState.create({ doc: '', extensions }),
    parent: options.parent,
  });

  const current = (mine: number): boolean => !destroyed && mine === generation;
  const install = (ext: Extension): void => {
    view.dispatch({ effects: languageSlot.reconfigure(ext) });
  };

  let languageDone: Promise<void> = Promise.resolve();
  function setLanguage(languageId: string): Promise<void> {
    if (languageId !== languageNow && !destroyed) {
      languageNow = languageId;
      view.dispatch({ effects: spellSlot.reconfigure(spellingExtension(spelling, languageNow)) });
    }
    languageDone = installLanguage(languageId);
    return languageDone;
  }

  async function installLanguage(languageId: string): Promise<void> {
    const mine = ++generation;
    const support: LanguageSupport | null | undefined = await loadLanguageSupport(languageId);
    // A later request, or the editor's end, makes this result stale.
    if (!current(mine)) return;
    if (languageId === 'markdown' && support) {
      const setup = await loadMarkdownSetup();
      if (!current(mine) || !setup) return;
      install(setup.mdExtensions(support));
      return;
    }
    install(support ?? []);
  }

  function setAccessibleName(name: string): void {
    if (destroyed || name === accessibleName) return;
    accessibleName = name;
    view.dispatch({ effects: nameSlot.reconfigure(EditorView.contentAttributes.of({ 'aria-label': name })) });
  }

  function setTheme(theme: ThemeId | string): void {
    if (destroyed) return;
    view.dispatch({
      effects: [themeSlot.reconfigure(themeRules(theme)), highlightSlot.reconfigure(themeHighlighting(theme))],
    });
  }

  function setLive(liveOptions: LivePreviewOptions | null): void {
    if (destroyed) return;
    if (liveOptions) {
      const baseDir = liveOptions.baseDir ?? null;
      const math = liveOptions.math === true;
      if (live.on && live.baseDir === baseDir && live.math === math) return;
      live = { on: true, baseDir, math };
      view.dispatch({ effects: liveSlot.reconfigure(livePreviewExtension(liveOptions)) });
    } else if (live.on) {
      live = { on: false, baseDir: null, math: false };
      view.dispatch({ effects: liveSlot.reconfigure([]) });
    }
  }

  function setIndentation(indentation: Indentation): void {
    if (destroyed) return;
    view.dispatch({ effects: indentSlot.reconfigure(indentationExtension(indentation)) });
  }

  function setSpelling(on: boolean): void {
    if (destroyed || on === spelling) return;
    spelling = on;
    view.dispatch({ effects: spellSlot.reconfigure(spellingExtension(spelling, languageNow)) });
    // The web view keeps the marks it has drawn until their text is drawn
    // anew: the whole content is, in the same place.
    if (!on) {
      const top = view.scrollDOM.scrollTop;
      view.setState(view.state);
      view.scrollDOM.scrollTop = top;
    }
  }

  function setWritingModes(modes: WritingModes): void {
    if (destroyed || (modes.focus === writing.focus && modes.typewriter === writing.typewriter)) return;
    const centre = modes.typewriter && !writing.typewriter;
    writing = { ...modes };
    view.dispatch({ effects: writingSlot.reconfigure(writingExtension(writing)) });
    if (centre) centreNow(view);
  }

  function setText(text: string, keepSelection = true): void {
    if (destroyed) return;
    const length = text.length;
    let selection: EditorSelection;
    if (keepSelection) {
      const old = view.state.selection;
      selection = EditorSelection.create(
        old.ranges.map((r) => EditorSelection.range(Math.min(r.anchor, length), Math.min(r.head, length))),
        old.mainIndex,
      );
    } else {
      selection = EditorSelection.single(0);
    }
    // A text with line feeds only (every text a document holds) is cut at
    // them directly: the editor's own split looks for every kind of line
    // break, which costs several times as much on a large text.
    const insert = text.includes('\r') ? text : Text.of(text.split('\n'));
    view.dispatch({
      changes: { from: 0, to: view.state.doc.length, insert },
      selection,
      annotations: Transaction.addToHistory.of(false),
    });
  }

  function scrollToLine(line: number): void {
    if (destroyed) return;
    const doc = view.state.doc;
    const n = Math.min(doc.lines, Math.max(1, Math.round(line) || 1));
    // No margin, so that topVisibleLine reads the same line back; for the
    // first line, enough to take the content's top padding along.
    const yMargin = n === 1 ? view.documentPadding.top + view.defaultLineHeight : 0;
    view.dispatch({ effects: EditorView.scrollIntoView(doc.line(n).from, { y: 'start', yMargin }) });
  }

  // The line at the top edge of the scroller. The first visible range starts
  // where the rendered viewport does, which reaches well above the visible
  // area, so the line is found by its height at the scroller's top instead.
  // A sliver under a pixel of the line above does not count.
  function topVisibleLine(): number {
    if (view.visibleRanges.length === 0) return 1;
    const top = view.scrollDOM.getBoundingClientRect().top - view.documentTop;
    const block = view.lineBlockAtHeight(Math.max(0, top + 1));
    return view.state.doc.lineAt(Math.min(block.from, view.state.doc.length)).number;
  }

  const handle: EditorHandle = {
    view,
    setLanguage,
    languageReady: () => languageDone,
    setTheme,
    setLive,
    setIndentation,
    setSpelling,
    setAccessibleName,
    setWritingModes,
    getText: () => textOf(view.state.doc),
    topVisibleLine,
    scrollToLine,
    setText,
    destroy() {
      if (destroyed) return;
      destroyed = true;
      view.destroy();
    },
    focus: () => view.focus(),
  };

  void setLanguage(options.languageId);
  return handle;
}
