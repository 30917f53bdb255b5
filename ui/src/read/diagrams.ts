// Diagrams: a fenced block of language `mermaid` drawn as an SVG in its
// place, in the article (and so in print and PDF) and in the standalone
// HTML export. Mermaid is its own chunk, loaded the first time an article
// holds a diagram; it fetches nothing. A diagram is data, never code: the
// library runs at its strictest (labels as text, no links to scripts, no
// click handlers), and what it draws is cleaned of anything that could run
// before it goes in the page. A diagram that cannot be drawn shows its
// source with the library's message.

import { lazyChunk } from '../base/lazy-chunk';
import { strings } from '../base/strings';

type Mermaid = (typeof import('mermaid'))['default'];

export const DIAGRAM_CLASS = 'ne-diagram';
export const DIAGRAM_ERROR_CLASS = 'ne-diagram-error';
const SOURCE_SELECTOR = 'pre > code.language-mermaid';

const loadMermaid = lazyChunk(async (): Promise<Mermaid> => {
  const module = await import('mermaid');
  const mermaid = module.default;
  mermaid.initialize({ securityLevel: 'strict', theme: 'default' });
  return mermaid;
});

/** Whether a piece of the article's HTML holds a diagram's source. */
export function holdsDiagram(html: string): boolean {
  return html.includes('language-mermaid');
}

let serial = 0;
// One drawing at a time: the library keeps state per render.
let queue: Promise<unknown> = Promise.resolve();
const drawing = new WeakMap<Element, Promise<void>>();

const SVG_NS = 'http://www.w3.org/2000/svg';

/**
 * The library's SVG as an element of `doc`, without scripts, event
 * attributes, foreign HTML or links that are not plain addresses within
 * the drawing; null for anything that is not one SVG.
 */
export function cleanSvg(doc: Document, svg: string): SVGSVGElement | null {
  const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const root = parsed.documentElement;
  if (root.namespaceURI !== SVG_NS || root.localName !== 'svg') return null;
  for (const el of Array.from(root.querySelectorAll('script, foreignObject, iframe, object, embed'))) el.remove();
  for (const el of [root, ...Array.from(root.querySelectorAll('*'))]) {
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      const value = attr.value.trim().toLowerCase();
      if (name.startsWith('on')) el.removeAttribute(attr.name);
      else if ((name === 'href' || name === 'xlink:href') && !value.startsWith('#')) el.removeAttribute(attr.name);
    }
  }
  return doc.importNode(root, true) as unknown as SVGSVGElement;
}

function failedDiagram(doc: Document, source: string, err: unknown): HTMLElement {
  const box = doc.createElement('div');
  box.className = DIAGRAM_ERROR_CLASS;
  const pre = doc.createElement('pre');
  const code = doc.createElement('code');
  code.textContent = source;
  pre.append(code);
  const message = doc.createElement('p');
  const text = err instanceof Error ? err.message : String(err);
  message.textContent = strings.read.diagramFailed(text.split('\n')[0] ?? '');
  box.append(message, pre);
  return box;
}

async function drawOne(mermaid: Mermaid, pre: HTMLElement, source: string): Promise<void> {
  const doc = pre.ownerDocument;
  serial += 1;
  let replacement: HTMLElement;
  try {
    const { svg } = await mermaid.render(`ne-diagram-${serial}`, source);
    const drawn = cleanSvg(doc, svg);
    if (!drawn) throw new Error(strings.read.diagramNotSvg);
    replacement = doc.createElement('figure');
    replacement.className = DIAGRAM_CLASS;
    replacement.append(drawn);
  } catch (err) {
    replacement = failedDiagram(doc, source, err);
  }
  // Kept: the article's source-line mark, so that scrolling finds the block.
  const line = pre.getAttribute('data-line');
  if (line !== null) replacement.setAttribute('data-line', line);
  pre.replaceWith(replacement);
}

/**
 * Draws every diagram under `root` that is not drawn yet; resolves when all
 * of them, those already on their way included, are in place.
 */
export function drawDiagrams(root: ParentNode): Promise<void> {
  const sources = Array.from(root.querySelectorAll<HTMLElement>(SOURCE_SELECTOR));
  if (sources.length === 0) return Promise.resolve();
  const waits: Promise<void>[] = [];
  for (const code of sources) {
    const pre = code.parentElement as HTMLElement;
    let promise = drawing.get(pre);
    if (!promise) {
      const source = code.textContent ?? '';
      const draw = () =>
        loadMermaid().then(
          (mermaid) => drawOne(mermaid, pre, source),
          (err: unknown) => pre.replaceWith(failedDiagram(pre.ownerDocument, source, err)),
        );
      promise = queue.then(draw, draw);
      queue = promise;
      drawing.set(pre, promise);
    }
    waits.push(promise);
  }
  return Promise.all(waits).then(() => {});
}
