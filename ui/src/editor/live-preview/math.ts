// Math in the live preview: `$…$` within a line and `$$…$$` paragraphs,
// typeset by KaTeX (loaded on first need, like the reading view's) away from
// the lines the selection touches. The delimiters follow the reading view's
// math: an opening `$` not followed by a space, a closing one not preceded by
// a space nor followed by a digit, `\$` a dollar sign.

import { WidgetType } from '@codemirror/view';
import { lazyChunk } from '../../base/lazy-chunk';

export interface Typesetter {
  renderToString(tex: string, options: { displayMode: boolean; throwOnError: boolean; trust: boolean }): string;
}

export interface InlineMath {
  /** Offsets in the line's text: the span with its dollars. */
  from: number;
  to: number;
  tex: string;
}

const isSpace = (c: string | undefined) => c === ' ' || c === '\t';
const isDigit = (c: string | undefined) => c !== undefined && c >= '0' && c <= '9';

/** The inline formulas of one line of text, in order. */
export function findInlineMath(text: string): InlineMath[] {
  const found: InlineMath[] = [];
  let at = 0;
  while (at < text.length) {
    const open = nextDollar(text, at);
    if (open < 0) break;
    const display = text[open + 1] === '$';
    const start = open + (display ? 2 : 1);
    if (!display && (isSpace(text[start]) || start >= text.length)) {
      at = open + 1;
      continue;
    }
    const close = display ? text.indexOf('$$', start) : closingDollar(text, start);
    if (close < 0 || close === start) {
      at = start;
      continue;
    }
    const end = close + (display ? 2 : 1);
    found.push({ from: open, to: end, tex: text.slice(start, close) });
    at = end;
  }
  return found;
}

function nextDollar(text: string, from: number): number {
  for (let i = from; i < text.length; i++) {
    if (text[i] === '\\') i++;
    else if (text[i] === '$') return i;
  }
  return -1;
}

function closingDollar(text: string, from: number): number {
  for (let i = nextDollar(text, from); i >= 0; i = nextDollar(text, i + 1)) {
    if (!isSpace(text[i - 1]) && !isDigit(text[i + 1])) return i;
  }
  return -1;
}

/** The formula of a paragraph written as `$$ … $$` (on one line or several), or null. */
export function blockMath(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed.length < 5 || !trimmed.startsWith('$$') || !trimmed.endsWith('$$')) return null;
  const tex = trimmed.slice(2, -2);
  return tex.includes('$$') || !tex.trim() ? null : tex.trim();
}

const loadKatex = lazyChunk(async () => {
  const katex = (await import('katex')).default as Typesetter;
  attachStylesheet();
  return katex;
});

let loaded: Typesetter | null = null;
const waiting = new Set<() => void>();

/** KaTeX when it has loaded; else null, and it is on its way: then() runs once it is in. */
export function typesetter(then: () => void): Typesetter | null {
  if (loaded) return loaded;
  waiting.add(then);
  loadKatex().then(
    (katex) => {
      loaded = katex;
      const calls = [...waiting];
      waiting.clear();
      for (const call of calls) call();
    },
    () => waiting.delete(then),
  );
  return null;
}

// The reading view links the same sheet under the same mark; the first to
// need it links it once.
function attachStylesheet(): void {
  if (typeof document === 'undefined' || document.querySelector('link[data-ne-katex]')) return;
  const link = document.createElement('link');
  link.rel = 'stylesheet';
  link.href = 'katex/katex.css';
  link.setAttribute('data-ne-katex', '');
  document.head.appendChild(link);
}

export class MathWidget extends WidgetType {
  constructor(
    readonly tex: string,
    readonly display: boolean,
    readonly katex: Typesetter,
  ) {
    super();
  }

  eq(other: MathWidget): boolean {
    return other.tex === this.tex && other.display === this.display;
  }

  toDOM(): HTMLElement {
    const el = document.createElement('span');
    el.className = this.display ? 'ne-md-math ne-md-math-display' : 'ne-md-math';
    el.title = this.tex;
    // Untrusted input, as in Read: no \href or \html…; a formula KaTeX cannot
    // parse shows its own source in KaTeX's error colour.
    el.innerHTML = this.katex.renderToString(this.tex, {
      displayMode: this.display,
      throwOnError: false,
      trust: false,
    });
    return el;
  }
}
