// The reading view's article: rendered HTML mounted inside a container the
// caller owns, with its link clicks, its pictures and its scroll positions.

import { fileUrlOf } from '../base/file-url';
import { localImageUrl } from '../base/local-image';

export interface MountOptions {
  parent: HTMLElement;
  html: string;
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
}

const IMAGE_FALLBACK = 'Image';

function inDesktopHost(): boolean {
  return typeof window !== 'undefined' && (window as { __TOLVANE__?: unknown }).__TOLVANE__ !== undefined;
}

/** The source a picture is shown from, or null when it has nowhere to come from. */
export function readImageSource(src: string, baseDir: string | null | undefined, inHost: boolean): string | null {
  if (src.startsWith('http') || src.startsWith('data:')) return src;
  if (!baseDir) return null;
  if (!inHost) return baseDir.endsWith('/') ? baseDir + src : `${baseDir}/${src}`;
  // The source is already URL-encoded by the parser; the folder is a plain
  // path and is encoded here. The page cannot load file: URLs itself, so
  // the host's image route stands in for them.
  const folder = fileUrlOf(baseDir);
  return localImageUrl(folder.endsWith('/') ? folder + src : `${folder}/${src}`, true);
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

function scrollerOf(root: HTMLElement): HTMLElement | null {
  return root.parentElement?.closest<HTMLElement>('.ne-read-scroller') ?? null;
}

export function mountReadView(options: MountOptions): ReadViewHandle {
  const { parent, html, baseDir, onLinkClick } = options;
  const inHost = options.inHost ?? inDesktopHost();
  const doc = parent.ownerDocument;

  // Parsed in an inert template: pictures are resolved before anything
  // starts loading from a source as written.
  const template = doc.createElement('template');
  template.innerHTML = `<div class="ne-read"><article class="ne-article">${html}</article></div>`;
  const root = template.content.firstElementChild as HTMLElement;
  const article = root.firstElementChild as HTMLElement;
  resolveImages(article, baseDir, inHost);

  article.addEventListener('click', (event) => {
    const target = event.target as Element | null;
    const anchor = target?.closest?.('a');
    if (!anchor || !article.contains(anchor)) return;
    const href = anchor.getAttribute('href');
    if (href === null) return;
    // The page itself never navigates: it holds unsaved text.
    event.preventDefault();
    if (href.startsWith('http') || href.startsWith('mailto:')) {
      onLinkClick(href);
    } else if (href.startsWith('#')) {
      // Footnotes and their way back move within the article.
      const id = decodeURIComponent(href.slice(1));
      const found = Array.from(article.querySelectorAll<HTMLElement>('[id]')).find((el) => el.id === id);
      found?.scrollIntoView({ block: 'start' });
    }
  });

  parent.appendChild(root);

  const marked = () => Array.from(root.querySelectorAll<HTMLElement>('[data-line]'));

  return {
    destroy() {
      root.remove();
    },
    scrollToLine(line) {
      const target = root.querySelector<HTMLElement>(`[data-line="${Math.trunc(line)}"]`);
      if (!target) return;
      // The first block goes to the very top, the article's margin with it.
      const scroller = scrollerOf(root);
      if (scroller && target === root.querySelector('[data-line]')) {
        scroller.scrollTop = 0;
        return;
      }
      // No smooth scrolling anywhere in the reader, so this lands at once.
      target.scrollIntoView({ block: 'start', inline: 'nearest' });
    },
    lineAtTop() {
      const reference = scrollerOf(root) ?? root;
      const top = reference.getBoundingClientRect().top;
      let best: HTMLElement | null = null;
      let bestDistance = Infinity;
      for (const el of marked()) {
        const distance = Math.abs(el.getBoundingClientRect().top - top);
        if (distance < bestDistance) {
          best = el;
          bestDistance = distance;
        }
      }
      const line = best ? parseInt(best.dataset.line ?? '', 10) : NaN;
      return Number.isFinite(line) && line >= 1 ? line : 1;
    },
  };
}
