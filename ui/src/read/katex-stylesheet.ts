// KaTeX's style sheet, linked into the page once a render has typeset math.

/** Where the KaTeX style sheet is served, relative to the page. */
export const KATEX_STYLESHEET = 'katex/katex.css';

const loads = new WeakMap<Document, Promise<void>>();

/** Links the style sheet into the page, once; resolves when it has loaded (or failed to). */
export function attachKatexStylesheet(doc: Document | undefined = globalThis.document): Promise<void> {
  if (!doc) return Promise.resolve();
  if (doc.querySelector('link[data-ne-katex]')) return loads.get(doc) ?? Promise.resolve();
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = KATEX_STYLESHEET;
  link.setAttribute('data-ne-katex', '');
  const loaded = new Promise<void>((resolve) => {
    link.addEventListener('load', () => resolve(), { once: true });
    link.addEventListener('error', () => resolve(), { once: true });
  });
  loads.set(doc, loaded);
  doc.head.appendChild(link);
  return loaded;
}
