// The reading view's life in the workspace: rendering the active Markdown
// document while the mode is Read, handing the scroll position over between
// editor and article, and getting the page ready to print or export.
// Everything it needs from the workspace arrives as collaborators.

import { afterPaint } from '../base/paint';
import type { ReadViewHandle } from './read-view';

export interface ReadingDocument {
  id: string;
  path: string | null;
  languageId: string;
}

/** The little of an editor that reading needs. */
export interface ReadingEditor {
  getText(): string;
  topVisibleLine(): number;
  scrollToLine(line: number): void;
  focus(): void;
  view: { dom: HTMLElement; requestMeasure(): void };
}

export type PrintTarget = 'article' | 'source';

export interface ReadingOptions {
  /** Scroll container of the article; the view is mounted inside it. */
  scroller: HTMLElement;
  /** Holds one `pre`: the plain listing printed for documents that are not Markdown. */
  listing: HTMLElement;
  activeDocument(): ReadingDocument | null;
  /** The text the store loaded for a document that has no editor yet. */
  loadedText(id: string): string | null;
  editorFor(id: string): ReadingEditor | null;
  effectiveMode(): string;
  setMode(mode: 'read'): void;
  folderOf(path: string | null): string | null;
  /** Whether to typeset math. */
  math(): boolean;
  openExternal(url: string): Promise<void>;
  setPrintTarget(target: PrintTarget): void;
  /** Shows a failure's message. */
  showFailure(err: unknown): void;
  /** Loads the render module; defaults to its own chunk. */
  loadArticle?: () => Promise<typeof import('./article')>;
}

export interface Reading {
  refreshReadView(focus: boolean): Promise<void>;
  leaveReadView(): void;
  ensureReadView(): Promise<void>;
  preparePrint(): Promise<void>;
  activeText(): string | null;
}

interface Render {
  id: string;
  text: string;
  done: Promise<void>;
}

export function createReading(options: ReadingOptions): Reading {
  const { scroller, listing } = options;
  const loadArticle = options.loadArticle ?? (() => import('./article'));

  let current: ReadViewHandle | null = null;
  let shown: { id: string; text: string } | null = null;
  let inProgress: Render | null = null;
  let generation = 0;
  let pendingLine: number | null = null;
  // Asked once; a failed load is not tried again.
  let article: ReturnType<typeof loadArticle> | null = null;

  const activeEditor = (): { doc: ReadingDocument; editor: ReadingEditor } | null => {
    const doc = options.activeDocument();
    const editor = doc && options.editorFor(doc.id);
    return doc && editor ? { doc, editor } : null;
  };

  const takeFocus = () => scroller.focus({ preventScroll: true });

  async function render(doc: ReadingDocument, text: string, gen: number, focus: boolean): Promise<void> {
    try {
      article ??= loadArticle();
      const mod = await article;
      if (gen !== generation) return;
      const renderStart = performance.now();
      const { html } = await mod.renderMarkdown(text, { math: options.math() });
      // Read by the reading benchmark: the render, then the mount.
      performance.measure('tolvane:read-render', { start: renderStart });
      if (gen !== generation) return;
      // Dropped without a word when the user has moved on.
      if (options.activeDocument()?.id !== doc.id || options.effectiveMode() !== 'read') return;
      const mountStart = performance.now();
      const next = mod.mountReadView({
        parent: scroller,
        html,
        baseDir: options.folderOf(doc.path),
        onLinkClick: (url) => {
          options.openExternal(url).catch((err: unknown) => options.showFailure(err));
        },
      });
      current?.destroy();
      current = next;
      performance.measure('tolvane:read-mount', { start: mountStart });
      shown = { id: doc.id, text };
      if (pendingLine !== null) {
        current.scrollToLine(pendingLine);
        pendingLine = null;
      }
      if (focus) takeFocus();
    } catch (err) {
      options.showFailure(err);
    }
  }

  async function refreshReadView(focus: boolean): Promise<void> {
    const active = activeEditor();
    if (!active || options.effectiveMode() !== 'read') return;
    const { doc, editor } = active;
    const text = editor.getText();
    // Read while the editor is still shown; the caller then swaps the two.
    const editorLine = editor.topVisibleLine();
    await Promise.resolve();
    if (current && shown && shown.id === doc.id && shown.text === text) {
      if (pendingLine !== null) {
        current.scrollToLine(pendingLine);
        pendingLine = null;
      }
      if (focus) takeFocus();
      return;
    }
    if (inProgress && inProgress.id === doc.id && inProgress.text === text) {
      await inProgress.done;
      if (focus) takeFocus();
      return;
    }
    pendingLine = editorLine;
    generation += 1;
    const record: Render = { id: doc.id, text, done: Promise.resolve() };
    record.done = render(doc, text, generation, focus).finally(() => {
      if (inProgress === record) inProgress = null;
    });
    inProgress = record;
    await record.done;
  }

  function leaveReadView(): void {
    const active = activeEditor();
    // Measured while the article is still on screen.
    const line = active && current && shown?.id === active.doc.id ? current.lineAtTop() : null;
    scroller.hidden = true;
    if (!active) return;
    const { editor } = active;
    // Shown before it scrolls: a hidden editor cannot measure its lines.
    editor.view.dom.hidden = false;
    editor.view.requestMeasure();
    if (line !== null) editor.scrollToLine(line);
    editor.focus();
  }

  async function ensureReadView(): Promise<void> {
    if (!activeEditor()) return;
    if (options.effectiveMode() !== 'read') options.setMode('read');
    await refreshReadView(false);
  }

  function activeText(): string | null {
    const doc = options.activeDocument();
    if (!doc) return null;
    const editor = options.editorFor(doc.id);
    return editor ? editor.getText() : options.loadedText(doc.id);
  }

  async function preparePrint(): Promise<void> {
    const doc = options.activeDocument();
    const editor = doc && options.editorFor(doc.id);
    const asArticle = !!doc && doc.languageId === 'markdown' && !!editor;
    const pre = listing.querySelector('pre') ?? listing;
    pre.textContent = asArticle || !doc ? '' : (activeText() ?? '');
    options.setPrintTarget(asArticle ? 'article' : 'source');
    if (asArticle) await ensureReadView();
    // The menu that started this, and the article, are on screen before a
    // native dialog takes over.
    await afterPaint();
  }

  return { refreshReadView, leaveReadView, ensureReadView, preparePrint, activeText };
}
