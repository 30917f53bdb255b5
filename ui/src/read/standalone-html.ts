// The standalone HTML export: the article as the reading view renders it
// (math typeset, diagrams drawn), in one file that shows the same anywhere,
// offline: the reading view's rules of the page's style sheet, KaTeX's
// style sheet with its fonts as data URLs, and pictures as data URLs too.

import { KATEX_STYLESHEET } from './katex-stylesheet';
import { drawDiagrams } from './diagrams';
import { renderMarkdownChunks, SLICE_MS, type Slices } from './chunks';
import { inDesktopHost, readImageSource } from './read-view';

export interface StandaloneOptions {
  title: string;
  /** The document's folder, where relative pictures are found. */
  baseDir: string | null;
  /** Whether the page runs in the desktop host (pictures come through its scheme); found out unless given. */
  inHost?: boolean;
  slices?: Slices;
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// What a rule's selector must name to belong to the article's look: the
// reading view's own classes and the theme's tokens.
const ARTICLE_SELECTOR = /ne-article|ne-read\b|ne-diagram|ne-front-matter|^:root|^\[data-theme='ink'\]|katex/;

/** The page's style rules that style the article, as text. */
function articleRules(doc: Document): string {
  const out: string[] = [];
  const keep = (rules: CSSRuleList, into: string[]) => {
    for (const rule of Array.from(rules)) {
      if (rule instanceof CSSStyleRule) {
        if (ARTICLE_SELECTOR.test(rule.selectorText)) into.push(rule.cssText);
      } else if (rule instanceof CSSMediaRule) {
        const inner: string[] = [];
        keep(rule.cssRules, inner);
        if (inner.length) into.push(`@media ${rule.conditionText} {${inner.join('\n')}}`);
      }
    }
  };
  for (const sheet of Array.from(doc.styleSheets)) {
    // KaTeX's comes separately, with its fonts.
    if (sheet.href?.endsWith(KATEX_STYLESHEET)) continue;
    try {
      keep(sheet.cssRules, out);
    } catch {
      // A sheet from elsewhere cannot be read; the page has none.
    }
  }
  return out.join('\n');
}

function dataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(blob);
  });
}

async function fetchedDataUrl(url: string, type?: string): Promise<string | null> {
  try {
    const response = await fetch(url);
    if (!response.ok) return null;
    const blob = await response.blob();
    return dataUrl(type ? new Blob([blob], { type }) : blob);
  } catch {
    return null;
  }
}

/** KaTeX's style sheet with each font it names inside it. */
async function katexRules(doc: Document): Promise<string> {
  const base = new URL(KATEX_STYLESHEET, doc.baseURI);
  let css: string;
  try {
    const response = await fetch(base);
    if (!response.ok) return '';
    css = await response.text();
  } catch {
    return '';
  }
  const fonts = new Map<string, string | null>();
  for (const [, url] of css.matchAll(/url\(([^)]+\.woff2)\)/g)) fonts.set(url, null);
  await Promise.all(
    Array.from(fonts.keys()).map(async (url) => {
      fonts.set(url, await fetchedDataUrl(new URL(url, base).href, 'font/woff2'));
    }),
  );
  return css.replace(/url\(([^)]+\.woff2)\)/g, (whole, url: string) => {
    const inlined = fonts.get(url);
    return inlined ? `url(${inlined})` : whole;
  });
}

/** Each picture of the article inside it; one that cannot be read keeps its address. */
async function inlinePictures(root: ParentNode, options: StandaloneOptions): Promise<void> {
  const pictures = Array.from(root.querySelectorAll('img'));
  await Promise.all(
    pictures.map(async (img) => {
      const src = img.getAttribute('src');
      if (!src || src.startsWith('data:')) return;
      const url = readImageSource(src, options.baseDir, options.inHost ?? inDesktopHost());
      const inlined = url ? await fetchedDataUrl(url) : null;
      if (inlined) img.setAttribute('src', inlined);
    }),
  );
}

/** The whole HTML file of a Markdown text. */
export async function standaloneHtml(text: string, options: StandaloneOptions): Promise<string> {
  const doc = globalThis.document;
  const { slices } = options;
  const { chunks } = await renderMarkdownChunks(text, { math: true, marks: false, metadata: false }, slices?.pause);
  const parts: string[] = [];
  const budget = () => slices?.budget?.() ?? SLICE_MS;
  let deadline = performance.now() + budget();
  for (let i = 0; i < chunks.length; i++) {
    parts.push(chunks[i].html());
    if (!slices || performance.now() < deadline) continue;
    slices.progress?.((i + 1) / chunks.length);
    await slices.pause();
    deadline = performance.now() + budget();
  }
  // Built in an inert template: nothing in it loads from the address as written.
  const template = doc.createElement('template');
  template.innerHTML = `<div>${parts.join('')}</div>`;
  const stage = template.content.firstElementChild as HTMLElement;
  const [katex] = await Promise.all([katexRules(doc), drawDiagrams(stage), inlinePictures(stage, options)]);
  const css = `${articleRules(doc)}\n${katex}\nbody { margin: 0; background: var(--ne-bg); color: var(--ne-text); }`;
  return [
    '<!DOCTYPE html>',
    '<html>',
    '<head>',
    '<meta charset="utf-8">',
    '<meta name="viewport" content="width=device-width, initial-scale=1">',
    `<title>${escapeHtml(options.title)}</title>`,
    `<style>\n${css}\n</style>`,
    '</head>',
    '<body>',
    `<div class="ne-read"><article class="ne-article">${stage.innerHTML}</article></div>`,
    '</body>',
    '</html>',
    '',
  ].join('\n');
}
