// KaTeX's style sheet, linked into the page once a render has typeset math.

/** Where the KaTeX style sheet is served, relative to the page. */
export const KATEX_STYLESHEET = 'katex/katex.css';

export function attachKatexStylesheet(doc: Document | undefined = globalThis.document): void {
  if (!doc || doc.querySelector('link[data-ne-katex]')) return;
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = KATEX_STYLESHEET;
  link.setAttribute('data-ne-katex', '');
  doc.head.appendChild(link);
}
