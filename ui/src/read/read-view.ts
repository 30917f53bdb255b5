// The reading view's article: rendered HTML mounted inside a container the
// caller owns, with its link clicks, its pictures and its scroll positions.

import { linkTarget, pictureAddress, pictureUrl } from '../base/addresses';
import { createChunkBoxes } from './chunk-boxes';
import { drawDiagrams, holdsDiagram } from './diagrams';
import { READ_SLICE_MS, SLICE_MS, type ArticleChunk, type Pause, type Slices } from './chunks';

export interface MountOptions {
  parent: HTMLElement;
  html: string;
  /**
   * A long article in chunks (`renderMarkdownChunks`), in place of `html`:
   * the chunk holding `firstLine` is built at once, the rest when they come
   * near the screen or the whole article is asked for (`complete`).
   */
  chunks?: readonly ArticleChunk[];
  /** The line the view opens at (see `chunks`); it is not scrolled to here. */
  firstLine?: number | null;
  /** The document's folder, for pictures with relative sources; empty or absent: none. */
  baseDir?: string | null;
  /** Web and mail links; nothing else leaves the article. */
  onLinkClick(url: string): void;
  /** Inside the desktop host (file pictures come through its image route). Defaults to the bridge's presence. */
  inHost?: boolean;
}

export interface ReadViewHandle {
  destroy(): void;
  scrollToLine(line: number): void;
  lineAtTop(): number;
  /**
   * Builds whatever of the article is still to come; resolves once all of
   * it is in the page. With `slices`, a little at a time between frames.
   */
  complete(slices?: Slices): Promise<void>;
}

const IMAGE_FALLBACK = 'Image';

export function inDesktopHost(): boolean {
  return typeof window !== 'undefined' && (window as { __TOLVANE__?: unknown }).__TOLVANE__ !== undefined;
}

/** The source a picture is shown from, or null when it is not loaded (the live preview's rule too). */
export function readImageSource(src: string, baseDir: string | null | undefined, inHost: boolean): string | null {
  return pictureUrl(pictureAddress(src, baseDir), inHost);
}

function resolveImages(article: ParentNode, baseDir: string | null | undefined, inHost: boolean): void {
  for (const img of Array.from(article.querySelectorAll('img'))) {
    const src = img.getAttribute('src');
    if (src === null) continue;
    const resolved = readImageSource(src, baseDir, inHost);
    if (resolved !== null) {
      if (resolved !== src) img.setAttribute('src', resolved);
      continue;
    }
    const chip = img.ownerDocument.createElement('span');
    chip.className = 'ne-read-chip';
    chip.textContent = img.getAttribute('alt') ?? IMAGE_FALLBACK;
    img.replaceWith(chip);
  }
}

/** Index of the chunk that carries `line` as a mark, or -1. */
function chunkOfLine(chunks: readonly ArticleChunk[], line: number): number {
  return chunks.findIndex((chunk) => chunk.marks.includes(line));
}

/** The chunks built as the view is mounted: the one the reader opens at and those around it. */
function openingChunks(chunks: readonly ArticleChunk[], firstLine: number | null | undefined): number[] {
  const first = Math.max(0, firstLine == null ? 0 : chunkOfLine(chunks, Math.trunc(firstLine)));
  const indices: number[] = [];
  for (let i = Math.max(0, first - 1); i <= Math.min(chunks.length - 1, first + 2); i++) indices.push(i);
  return indices;
}

/**
 * Renders, between frames, the HTML of the chunks that mounting the view
 * at `firstLine` builds at once, so that the mount only has to put it in
 * the page. The chunks to mount: each of those hands its HTML over once,
 * then renders anew as any other.
 */
export async function renderAhead(
  chunks: readonly ArticleChunk[],
  firstLine: number | null | undefined,
  pause: Pause,
): Promise<ArticleChunk[]> {
  const ready = [...chunks];
  if (chunks.length < 2) return ready;
  // Each piece in a slice of its own: what came before may have used one up.
  let deadline = 0;
  for (const i of openingChunks(chunks, firstLine)) {
    if (performance.now() >= deadline) {
      await pause();
      deadline = performance.now() + READ_SLICE_MS;
    }
    const chunk = chunks[i];
    let kept: string | null = chunk.html();
    ready[i] = {
      marks: chunk.marks,
      lineCount: chunk.lineCount,
      html() {
        const html = kept ?? chunk.html();
        kept = null;
        return html;
      },
    };
  }
  await pause();
  return ready;
}

/** The scroll container around a view mounted in `parent`. */
function scrollerOf(parent: HTMLElement): HTMLElement | null {
  return parent.closest<HTMLElement>('.ne-read-scroller');
}

export function mountReadView(options: MountOptions): ReadViewHandle {
  const { parent, html, baseDir, onLinkClick } = options;
  const inHost = options.inHost ?? inDesktopHost();
  const doc = parent.ownerDocument;
  const chunks = options.chunks && options.chunks.length > 1 ? options.chunks : null;

  // Parsed in an inert template: pictures are resolved before anything
  // starts loading from a source as written.
  const template = doc.createElement('template');
  const whole = chunks ? '' : options.chunks ? (options.chunks[0]?.html() ?? '') : html;
  template.innerHTML = `<div class="ne-read"><article class="ne-article">${whole}</article></div>`;
  const root = template.content.firstElementChild as HTMLElement;
  const article = root.firstElementChild as HTMLElement;
  resolveImages(article, baseDir, inHost);

  const scroller = scrollerOf(parent);
  // Resolved once the whole article is in the page (or the view is gone).
  let finished: (() => void) | null = null;
  const done = new Promise<void>((resolve) => {
    finished = resolve;
  });
  let resized: ResizeObserver | null = null;
  // Destroyed: nothing more is built.
  let gone = false;
  // The frame that builds the next chunk around the screen.
  let around: number | null = null;

  // A long article: one box per chunk (in groups), holding its guessed
  // height until it is built; built boxes lay out only near the screen
  // (the style sheet).
  const boxes = createChunkBoxes(doc, chunks ? chunks.map((chunk) => chunk.lineCount) : []);
  const count = boxes.count;
  const built: boolean[] = new Array<boolean>(count).fill(false);
  let left = count;
  article.append(...boxes.groups);

  function build(index: number, html?: string): void {
    if (!chunks || built[index]) return;
    built[index] = true;
    left -= 1;
    const box = boxes.box(index);
    const part = doc.createElement('template');
    const markup = html ?? chunks[index].html();
    part.innerHTML = markup;
    resolveImages(part.content, baseDir, inHost);
    // Off the screen it keeps its guessed height until it is first laid out.
    box.style.setProperty('contain-intrinsic-size', `auto ${box.style.height}`);
    box.style.removeProperty('height');
    box.dataset.built = 'true';
    box.replaceChildren(part.content);
    if (holdsDiagram(markup)) void drawDiagrams(box);
    if (left === 0) finish();
  }

  function buildAll(): void {
    for (let i = 0; i < count; i++) build(i);
  }

  const withId = (id: string) => Array.from(article.querySelectorAll<HTMLElement>('[id]')).find((el) => el.id === id);

  /** The element with this id, its chunk built first when it is not in the page yet. */
  function findId(id: string): HTMLElement | undefined {
    const found = withId(id);
    if (found || !chunks) return found;
    // Notes stand at the end, so the search starts there; it only renders
    // the chunks it passes, and builds the one that holds the id.
    const attribute = `id="${id.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;')}"`;
    for (let i = count - 1; i >= 0; i--) {
      if (built[i]) continue;
      const html = chunks[i].html();
      if (!html.includes(attribute)) continue;
      build(i, html);
      return withId(id);
    }
    return undefined;
  }

  article.addEventListener('click', (event) => {
    const target = event.target as Element | null;
    const anchor = target?.closest?.('a');
    if (!anchor || !article.contains(anchor)) return;
    const href = anchor.getAttribute('href');
    if (href === null) return;
    // The page itself never navigates: it holds unsaved text.
    event.preventDefault();
    const link = linkTarget(href);
    if (link?.kind === 'external') {
      onLinkClick(link.url);
    } else if (link?.kind === 'file') {
      // Another note: the page opens it in a tab.
      onLinkClick(href);
    } else if (link?.kind === 'anchor') {
      // Footnotes and their way back move within the article.
      findId(link.id)?.scrollIntoView({ block: 'start' });
    }
  });

  // The chunk the reader opens at and the ones around it come first, so
  // the screen is full before anything else is built.
  if (chunks) for (const i of openingChunks(chunks, options.firstLine)) build(i);

  parent.appendChild(root);
  void drawDiagrams(article);

  /** An unbuilt chunk on the screen, or within `screens` screens' height of it; or -1. */
  function nearScreen(screens: number): number {
    if (!scroller || scroller.clientHeight === 0) return -1;
    const view = scroller.getBoundingClientRect();
    const above = view.top - view.height * screens;
    const below = view.bottom + view.height * screens;
    // From the first box that reaches down to the band, through the band.
    for (let i = boxes.firstBelow(above); i < count; i++) {
      if (boxes.box(i).getBoundingClientRect().top > below) break;
      if (!built[i]) return i;
    }
    return -1;
  }

  function finish(): void {
    scroller?.removeEventListener('scroll', fill);
    if (around !== null) cancelAnimationFrame(around);
    around = null;
    resized?.disconnect();
    resized = null;
    finished?.();
  }

  // What is on the screen is built at once; what lies a screen above or
  // below it, one chunk a frame after, so that a jump never waits for more
  // than the screen it lands on.
  function fill(): void {
    for (let near = nearScreen(0); near >= 0; near = nearScreen(0)) build(near);
    if (around !== null || gone || typeof requestAnimationFrame !== 'function') return;
    around = requestAnimationFrame(() => {
      around = null;
      if (gone) return;
      const near = nearScreen(1);
      if (near < 0) return;
      build(near);
      fill();
    });
  }

  // Nothing more is built until it is needed: a long article built in
  // the background would keep the page busy for minutes. What scrolling or
  // a taller window brings near the screen is built at once; printing and
  // exporting ask for the whole (`complete`).
  if (left > 0 && scroller) {
    scroller.addEventListener('scroll', fill, { passive: true });
    // Also told once the view is first laid out, when the chunks built so
    // far may turn out shorter than the screen.
    if (typeof ResizeObserver === 'function') {
      resized = new ResizeObserver(fill);
      resized.observe(scroller);
    }
  } else if (left === 0) {
    finish();
  }

  const marked = () => Array.from(root.querySelectorAll<HTMLElement>('[data-line]'));

  /** The marked elements worth measuring for the top: all of a short article; those of the chunks at the top of a long one. */
  function candidates(top: number): HTMLElement[] {
    if (!chunks) return marked();
    const at = boxes.firstBelow(top);
    let from = at;
    let to = at;
    // Widened until a marked element lies on each side (or the ends are reached).
    const marksIn = (i: number) => chunks[i].marks.length > 0;
    while (from > 0 && !(from < at && marksIn(from))) from -= 1;
    while (to < count - 1 && !(to > at && marksIn(to))) to += 1;
    const found: HTMLElement[] = [];
    for (let i = from; i <= to; i++) {
      build(i);
      found.push(...Array.from(boxes.box(i).querySelectorAll<HTMLElement>('[data-line]')));
    }
    return found;
  }

  return {
    destroy() {
      gone = true;
      finish();
      root.remove();
    },
    scrollToLine(line) {
      const index = chunks ? chunkOfLine(chunks, Math.trunc(line)) : -1;
      if (chunks && index >= 0) {
        // Laid out for real, it and its neighbours: a chunk skipped off
        // the screen gives its blocks no place to scroll to, and one that
        // later grew from its guessed height would push the line away.
        for (let i = Math.max(0, index - 1); i <= Math.min(count - 1, index + 1); i++) {
          build(i);
          boxes.box(i).style.contentVisibility = 'visible';
        }
      }
      const target = root.querySelector<HTMLElement>(`[data-line="${Math.trunc(line)}"]`);
      if (!target) return;
      // The first block goes to the very top, the article's margin with it.
      if (scroller && target === root.querySelector('[data-line]')) {
        scroller.scrollTop = 0;
        return;
      }
      // No smooth scrolling anywhere in the reader, so this lands at once.
      target.scrollIntoView({ block: 'start', inline: 'nearest' });
    },
    lineAtTop() {
      const reference = scroller ?? root;
      const top = reference.getBoundingClientRect().top;
      let best: HTMLElement | null = null;
      let bestDistance = Infinity;
      for (const el of candidates(top)) {
        const distance = Math.abs(el.getBoundingClientRect().top - top);
        if (distance < bestDistance) {
          best = el;
          bestDistance = distance;
        }
      }
      const line = best ? parseInt(best.dataset.line ?? '', 10) : NaN;
      return Number.isFinite(line) && line >= 1 ? line : 1;
    },
    async complete(slices) {
      if (slices && chunks) {
        const budget = () => slices.budget?.() ?? SLICE_MS;
        let deadline = performance.now() + budget();
        for (let i = 0; i < count; i++) {
          if (gone) return done;
          if (built[i]) continue;
          build(i);
          if (performance.now() < deadline) continue;
          slices.progress?.((i + 1) / count);
          await slices.pause();
          deadline = performance.now() + budget();
        }
      }
      if (!gone) buildAll();
      finish();
      // Printed and exported with its diagrams drawn.
      await drawDiagrams(article);
      return done;
    },
  };
}
