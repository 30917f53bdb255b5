// The reading view's life in the workspace: rendering the active Markdown
// document while the mode is Read, handing the scroll position over between
// editor and article, and getting the page ready to print or export.
// Everything it needs from the workspace arrives as collaborators.

import { WorkStopped } from '../base/names';
import { afterPaint } from '../base/paint';
import { strings } from '../base/strings';
import type { ViewMode } from '../base/types';
import type { Slices } from './chunks';
import type { ReadViewHandle } from './read-view';
import { createOutlinePanel, type OutlineHeading, type OutlinePanel } from './outline-panel';

export interface ReadingDocument {
  id: string;
  name: string;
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

/** Ends a busy mark; `paint` shows it without waiting for its delay. */
export type BusyEnd = (() => void) & { paint?(): Promise<void> };

export interface ReadingOptions {
  /** Scroll container of the article; the view is mounted inside it. */
  scroller: HTMLElement;
  /** Holds one `pre`: the plain listing printed for documents that are not Markdown. */
  listing: HTMLElement;
  activeDocument(): ReadingDocument | null;
  /** The text the store loaded for a document that has no editor yet. */
  loadedText(id: string): string | null;
  editorFor(id: string): ReadingEditor | null;
  effectiveMode(): ViewMode;
  setMode(mode: ViewMode): void;
  folderOf(path: string | null): string | null;
  /** Whether to typeset math. */
  math(): boolean;
  openExternal(url: string): Promise<void>;
  setPrintTarget(target: PrintTarget): void;
  /** Shows a failure's message. */
  showFailure(err: unknown): void;
  /**
   * Marks a render under way (shown only when it lasts), with the share of
   * it done when that is known; the result ends it, and may show it at once.
   */
  busy?(doc: ReadingDocument, share?: number): BusyEnd;
  /** The headings of the active document, for the outline beside the article. */
  headings?(): readonly OutlineHeading[];
  /** A heading of the outline was picked: its line goes to the top. */
  pickHeading?(line: number): void;
  /** Whether the outline is shown at first. */
  outline?: boolean;
  /** Loads the render module; defaults to its own chunk. */
  loadArticle?: () => Promise<typeof import('./article')>;
}

export interface Reading {
  refreshReadView(focus: boolean): Promise<void>;
  /**
   * A Markdown document is open: the renderer is loaded and run once over
   * a sample while the page is idle, once per page, and the document's
   * text made ready to be read, so that Read does not wait for them.
   */
  prepareReadView(): void;
  leaveReadView(): void;
  /** Shows the whole article of the active document; with `slices`, built a little at a time. */
  ensureReadView(slices?: Slices): Promise<void>;
  /**
   * Gets the page ready to print; a long article is built between frames,
   * with progress, until Escape stops it (rejecting with WorkStopped, the
   * mode it was started in shown again).
   */
  preparePrint(): Promise<void>;
  /** Copy as HTML of a text, made between frames, with progress, until Escape stops it (WorkStopped). */
  htmlForClipboard(text: string): Promise<string>;
  /** The same in pieces, in order, made as they are taken (the work stoppable as long as they are). */
  htmlPiecesForClipboard(text: string): AsyncIterable<string>;
  /** The active document as one standalone HTML file, made between frames until Escape stops it (WorkStopped). */
  standaloneHtml(title: string): Promise<string>;
  activeText(): string | null;
  /** Brings a source line's block to the top of the article (once it is built, when it is on its way). */
  scrollToLine(line: number): void;
  /** The source line of the block at the article's top; null while no article is shown. */
  lineAtTop(): number | null;
  /** Shows or hides the outline beside the article. */
  setOutline(on: boolean): void;
}

/** A text longer than this many lines shows its opening first, while the whole is parsed. */
const OPENING_LINES = 60;

const ABANDONED = new Error('abandoned');

/** Long work tells its progress once it has lasted this long. */
const PROGRESS_DELAY_MS = 300;

/** How long a frame may take, work and drawing together, while long work shares the page. */
const FRAME_TARGET_MS = 60;
/** The shortest slice of long work, and its first, before a frame has shown what a slice costs. */
const MIN_SLICE_MS = 4;
const FIRST_SLICE_MS = 8;
/**
 * The longest, as long as a plain slice (SLICE_MS, not imported here: the
 * renderer stays in its own chunk): work that adds little to draw (a copy)
 * gains nothing from longer ones, and leaves room for a slow frame.
 */
const MAX_SLICE_MS = 30;

/**
 * Resolves after the page's next frame is painted, true when it was: a
 * chain of plain timers would keep WebKit from painting at all. A page that
 * is not painting (a hidden window) goes on after a while all the same.
 */
function nextFrame(): Promise<boolean> {
  return new Promise((resolve) => {
    let done = false;
    const go = (drawn: boolean) => {
      if (done) return;
      done = true;
      resolve(drawn);
    };
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(() => go(true), 0));
    setTimeout(() => go(false), 100);
  });
}

/**
 * Pauses for long work, each slice as long as fits in a frame. What a frame
 * costs besides the work grows with what the work put in the page (its
 * style and layout, on top of the script's own time), and grows along the
 * way, so the slice follows what the last frame took.
 */
export function pacedPauses(): { pause(): Promise<void>; budget(): number } {
  let budget = FIRST_SLICE_MS;
  let resumed = performance.now();
  return {
    budget: () => budget,
    async pause() {
      const paused = performance.now();
      const drawn = await nextFrame();
      const now = performance.now();
      const work = paused - resumed;
      resumed = now;
      // A hidden page draws nothing: there is no frame to keep short. On a
      // page that is shown, a frame that does not come in time is a slow one.
      if (!drawn && typeof document !== 'undefined' && document.visibilityState === 'hidden') {
        budget = MAX_SLICE_MS;
        return;
      }
      if (work <= 0) return;
      // The slice that, at the last frame's rate, fills the frame.
      const fits = (FRAME_TARGET_MS * work) / (now - paused + work);
      budget = Math.min(MAX_SLICE_MS, Math.max(MIN_SLICE_MS, (budget + fits) / 2));
    },
  };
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
  let shown: { id: string; text: string; math: boolean } | null = null;
  let inProgress: Render | null = null;
  let generation = 0;
  let pendingLine: number | null = null;
  // Asked once; a failed load is not tried again.
  let article: ReturnType<typeof loadArticle> | null = null;
  // Made the first time the reader asks for it.
  let outline: OutlinePanel | null = null;
  function setOutline(on: boolean): void {
    if (!on && !outline) return;
    outline ??= createOutlinePanel({
      scroller,
      headings: () => options.headings?.() ?? [],
      lineAtTop: () => lineAtTop(),
      pick: (line) => {
        if (options.pickHeading) options.pickHeading(line);
        else scrollToLine(line);
      },
    });
    outline.setWanted(on);
  }
  setOutline(options.outline === true);

  const activeEditor = (): { doc: ReadingDocument; editor: ReadingEditor } | null => {
    const doc = options.activeDocument();
    const editor = doc && options.editorFor(doc.id);
    return doc && editor ? { doc, editor } : null;
  };

  const takeFocus = () => scroller.focus({ preventScroll: true });
  const focusIsFree = () => {
    const active = scroller.ownerDocument.activeElement;
    return !active || active === scroller.ownerDocument.body || scroller.contains(active);
  };

  async function render(doc: ReadingDocument, text: string, gen: number, focus: boolean): Promise<void> {
    const idle = options.busy?.(doc);
    let opening: ReadViewHandle | null = null;
    let openingTop: number | null = null;
    try {
      article ??= loadArticle();
      const mod = await article;
      if (gen !== generation) return;
      const math = options.math();
      const baseDir = options.folderOf(doc.path);
      const onLinkClick = (url: string) => {
        options.openExternal(url).catch((err: unknown) => options.showFailure(err));
      };
      // Dropped without a word when the user has moved on.
      const wanted = () =>
        gen === generation && options.activeDocument()?.id === doc.id && options.effectiveMode() === 'read';

      // A long text parses for a while: its opening is on screen first
      // when that is where the reader is headed.
      const start = performance.now();
      const head = pendingLine === null || pendingLine <= OPENING_LINES ? mod.openingOf(text, OPENING_LINES) : null;
      if (head !== null) {
        // Without a dollar sign in the opening, it need not wait for KaTeX.
        const { html } = await mod.renderMarkdown(head, mod.mathFor(head, math));
        if (!wanted()) return;
        opening = mod.mountReadView({ parent: scroller, html, baseDir, onLinkClick });
        current?.destroy();
        current = null;
        shown = null;
        if (pendingLine !== null) opening.scrollToLine(pendingLine);
        openingTop = scroller.scrollTop;
        if (focus) takeFocus();
        // Read by the reading benchmark, as are the render and the mount below.
        performance.measure('tolvane:read-opening', { start });
        await afterPaint();
        if (!wanted()) return;
      }

      const renderStart = performance.now();
      // The parse lets the page breathe (the opening scrolls, progress
      // shows) and gives up once a newer render has started.
      const pause = () =>
        nextFrame().then(() => {
          if (gen !== generation) throw ABANDONED;
        });
      const parsed = await mod.renderMarkdownChunks(text, { math }, pause, mod.READ_SLICE_MS);
      // What the article opens with is rendered before it replaces the
      // opening, so that the swap is a short task.
      const chunks = await mod.renderAhead(parsed.chunks, pendingLine, pause);
      performance.measure('tolvane:read-render', { start: renderStart });
      if (!wanted()) return;
      const mountStart = performance.now();
      // Where the reader scrolled the opening to while waiting: the article
      // begins with the same blocks, so the same place.
      const readerTop = opening && openingTop !== null && scroller.scrollTop !== openingTop ? scroller.scrollTop : null;
      const next = mod.mountReadView({
        parent: scroller,
        html: '',
        chunks,
        firstLine: pendingLine,
        baseDir,
        onLinkClick,
      });
      opening?.destroy();
      opening = null;
      current?.destroy();
      current = next;
      shown = { id: doc.id, text, math };
      if (readerTop !== null) {
        scroller.scrollTop = readerTop;
        pendingLine = null;
      } else if (pendingLine !== null) {
        current.scrollToLine(pendingLine);
        pendingLine = null;
      }
      performance.measure('tolvane:read-mount', { start: mountStart });
      outline?.refresh();
      // After a long parse, only if the reader has not put the focus
      // elsewhere meanwhile (the palette, a menu).
      if (focus && (openingTop === null || focusIsFree())) takeFocus();
    } catch (err) {
      if (err !== ABANDONED) options.showFailure(err);
    } finally {
      // An opening that its article did not replace goes.
      opening?.destroy();
      idle?.();
    }
  }

  let prepared = false;
  function prepareReadView(): void {
    // The editor's string of the text it was filled with stands in pieces
    // until something first reads it, which joins them then: tens of
    // milliseconds for megabytes, spent now rather than in the task that
    // starts Read.
    void afterPaint().then(() => activeText()?.indexOf('\n'));
    if (prepared) return;
    prepared = true;
    const prepare = async () => {
      article ??= loadArticle();
      const mod = await article;
      // KaTeX only for a document with a dollar sign in it.
      const math = mod.mathFor(activeText() ?? '', options.math());
      const html = await mod.prepareRenderer(math);
      // Its style sheet too: a sheet still loading when the first Read
      // shows math holds that frame back until it has come.
      if (math.math) await mod.attachKatexStylesheet();
      // Laid out once out of sight, never painted: the fonts of headings,
      // emphasis, code, tables and math are looked up now, not on the first Read.
      const stage = scroller.ownerDocument.createElement('div');
      stage.className = 'ne-read-scroller';
      stage.style.visibility = 'hidden';
      stage.setAttribute('aria-hidden', 'true');
      scroller.after(stage);
      try {
        mod.mountReadView({ parent: stage, html, baseDir: null, onLinkClick: () => {} });
        void stage.scrollHeight;
      } finally {
        stage.remove();
      }
    };
    // After the document has painted. A failed load is reported by the
    // render that needs it.
    void afterPaint()
      .then(prepare)
      .catch(() => {});
  }

  async function refreshReadView(focus: boolean): Promise<void> {
    const active = activeEditor();
    if (!active || options.effectiveMode() !== 'read') return;
    const { doc, editor } = active;
    const text = editor.getText();
    // Read while the editor is still shown; the caller then swaps the two.
    const editorLine = editor.topVisibleLine();
    await Promise.resolve();
    if (current && shown && shown.id === doc.id && shown.text === text && shown.math === options.math()) {
      if (pendingLine !== null) {
        current.scrollToLine(pendingLine);
        pendingLine = null;
      }
      outline?.refresh();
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

  async function ensureReadView(slices?: Slices): Promise<void> {
    const active = activeEditor();
    if (!active) return;
    if (options.effectiveMode() !== 'read') options.setMode('read');
    await refreshReadView(false);
    // A render that failed or gave way leaves no article, or an older one:
    // printing that would give a blank or stale page reported as done.
    const { doc, editor } = active;
    if (!current || shown?.id !== doc.id || shown.text !== editor.getText())
      throw new Error(strings.commands.articleNotReady(doc.name));
    // Printing and exporting take the whole article, not what is built so
    // far; a frame first shows the article mounted.
    await slices?.pause();
    await current.complete(slices);
  }

  /**
   * Long work for a document in slices between frames: its progress in the
   * busy mark, and Escape stops it (the work then fails with a message
   * saying so) until `end` is called.
   */
  function stopScope(doc: ReadingDocument | null): { slices: Slices; stopped: Promise<never>; end(): void } {
    const view = scroller.ownerDocument.defaultView;
    let stopped = false;
    let stop = () => {};
    const stoppedAt = new Promise<never>((_, reject) => (stop = () => reject(new WorkStopped())));
    // Nobody need be waiting for it.
    stoppedAt.catch(() => {});
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      stopped = true;
      stop();
    };
    view?.addEventListener('keydown', onKey, true);
    let mark = doc ? options.busy?.(doc) : undefined;
    let percentShown = -1;
    // Work that is over quickly shows no progress, as the busy mark does not.
    const quiet = performance.now() + PROGRESS_DELAY_MS;
    const paced = pacedPauses();
    const slices: Slices = {
      pause: async () => {
        await paced.pause();
        if (stopped) throw new WorkStopped();
      },
      budget: paced.budget,
      progress(done) {
        const percent = Math.floor(done * 100);
        // Work that goes on after a stop shows nothing more.
        if (stopped || !doc || !options.busy || percent === percentShown || performance.now() < quiet) return;
        percentShown = percent;
        const next = options.busy(doc, done);
        void next.paint?.();
        mark?.();
        mark = next;
      },
    };
    const end = () => {
      view?.removeEventListener('keydown', onKey, true);
      mark?.();
    };
    return { slices, stopped: stoppedAt, end };
  }

  /**
   * Work in slices that Escape stops: it rejects with WorkStopped at once,
   * even in a stretch that does not pause (waiting for the reading view's
   * own render), and the work gives up at its next pause.
   */
  async function stoppable<T>(doc: ReadingDocument | null, work: (slices: Slices) => Promise<T>): Promise<T> {
    const scope = stopScope(doc);
    try {
      const working = work(scope.slices);
      working.catch(() => {});
      return await Promise.race([working, scope.stopped]);
    } finally {
      scope.end();
    }
  }

  async function htmlForClipboard(text: string): Promise<string> {
    const clipboard = await import('./clipboard');
    return stoppable(options.activeDocument(), (slices) => clipboard.htmlForClipboard(text, slices));
  }

  async function* htmlPiecesForClipboard(text: string): AsyncGenerator<string> {
    const clipboard = await import('./clipboard');
    // Stoppable for as long as the pieces are being taken, wherever they go.
    const scope = stopScope(options.activeDocument());
    try {
      yield* clipboard.htmlPieces(text, scope.slices);
    } finally {
      scope.end();
    }
  }

  async function standaloneHtml(title: string): Promise<string> {
    const doc = options.activeDocument();
    const text = activeText();
    if (!doc || text === null) throw new Error(strings.commands.articleNotReady(title));
    const standalone = await import('./standalone-html');
    const baseDir = options.folderOf(doc.path);
    return stoppable(doc, (slices) => standalone.standaloneHtml(text, { title, baseDir, slices }));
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
    if (asArticle) {
      const mode = options.effectiveMode();
      try {
        await stoppable(doc, (slices) => ensureReadView(slices));
      } catch (err) {
        // Nothing is printed: the document is shown as it was before, and a
        // render still on its way for the print gives up.
        if (err instanceof WorkStopped && mode !== 'read' && options.effectiveMode() === 'read') {
          generation += 1;
          options.setMode(mode);
        }
        throw err;
      }
    }
    // The menu that started this, and the article, are on screen before a
    // native dialog takes over.
    await afterPaint();
  }

  function scrollToLine(line: number): void {
    const active = activeEditor();
    if (current && shown && active && shown.id === active.doc.id && !inProgress) current.scrollToLine(line);
    else pendingLine = line;
  }

  function lineAtTop(): number | null {
    const active = activeEditor();
    return current && shown && active && shown.id === active.doc.id ? current.lineAtTop() : null;
  }

  return {
    refreshReadView,
    prepareReadView,
    leaveReadView,
    ensureReadView,
    preparePrint,
    htmlForClipboard,
    htmlPiecesForClipboard,
    standaloneHtml,
    activeText,
    scrollToLine,
    lineAtTop,
    setOutline,
  };
}
