// Markdown to the reading view's HTML: markdown-it with task lists,
// footnotes and, on request, KaTeX math; then three plain text passes over
// the output (source-line marks, dangerous link targets, table wrappers).
// The libraries load on first use; KaTeX only for a render with math.

import type MarkdownIt from 'markdown-it';

export interface RenderOptions {
  /** Typeset math between dollar signs with KaTeX. */
  math?: boolean;
}

export interface RenderResult {
  html: string;
}

type MarkdownItClass = typeof MarkdownIt;

type Parser = InstanceType<MarkdownItClass>;

interface Libraries {
  MarkdownIt: MarkdownItClass;
  taskLists: (md: Parser) => void;
  footnote: (md: Parser) => void;
}

// A failed load is forgotten, so the next render asks again.
function cached<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      pending = load();
      pending.catch(() => {
        pending = null;
      });
    }
    return pending;
  };
}

// CommonJS packages arrive with their export under `default`, sometimes
// twice over, depending on how the bundler wrapped them.
function exported<T>(module: unknown): T {
  let value = module as { default?: unknown };
  while (typeof value !== 'function' && value && typeof value === 'object' && 'default' in value) {
    value = value.default as { default?: unknown };
  }
  return value as T;
}

const loadLibraries = cached<Libraries>(async () => {
  const [md, tasks, notes] = await Promise.all([
    import('markdown-it'),
    import('markdown-it-task-lists'),
    import('markdown-it-footnote'),
  ]);
  return {
    MarkdownIt: exported<MarkdownItClass>(md),
    taskLists: exported<Libraries['taskLists']>(tasks),
    footnote: exported<Libraries['footnote']>(notes),
  };
});

type KatexPlugin = typeof import('@vscode/markdown-it-katex').default;
const loadMath = cached(async () => exported<KatexPlugin>(await import('@vscode/markdown-it-katex')));

/** Where the KaTeX style sheet is served, relative to the page. */
export const KATEX_STYLESHEET = 'katex/katex.css';

function attachKatexStylesheet(doc: Document): void {
  if (doc.querySelector('link[data-ne-katex]')) return;
  const link = doc.createElement('link');
  link.rel = 'stylesheet';
  link.href = KATEX_STYLESHEET;
  link.setAttribute('data-ne-katex', '');
  doc.head.appendChild(link);
}

export async function renderMarkdown(source: string, options: RenderOptions = {}): Promise<RenderResult> {
  const libs = await loadLibraries();
  const md = new libs.MarkdownIt({ html: false, linkify: true });
  md.use(libs.taskLists).use(libs.footnote);
  if (options.math) {
    const katexPlugin = await loadMath();
    // Untrusted input: no \href or \html… commands, and a formula KaTeX
    // cannot parse shows its own source instead of an error message.
    md.use(katexPlugin, { throwOnError: false, trust: false } as Parameters<typeof katexPlugin>[1]);
  }
  let html = md.render(source);
  if (options.math && html.includes('class="katex') && typeof document !== 'undefined') {
    attachKatexStylesheet(document);
  }
  html = annotateLines(html, recordedLines(source));
  html = stripDangerousLinks(html);
  html = wrapTables(html);
  return { html };
}

// ---------------------------------------------------------------------------
// Source lines. A plain walk over the lines rather than the parser's own
// maps: each non-blank line outside fences and tables is recorded, and the
// block tags of the output take the recorded numbers in order. Approximate
// after multi-line blocks, which the scroll hand-over tolerates.

const FENCE = '```';

/** The source lines that block elements are paired with, in order. */
export function recordedLines(source: string): number[] {
  const recorded: number[] = [];
  let state: 'normal' | 'fence' | 'table' = 'normal';
  let start = 0;
  let number = 0;
  while (start <= source.length) {
    let end = source.indexOf('\n', start);
    if (end < 0) end = source.length;
    number += 1;
    const line = source.slice(start, end).trim();
    start = end + 1;
    if (line === '') continue;
    if (state === 'fence') {
      if (line.startsWith(FENCE)) state = 'normal';
    } else if (state === 'table') {
      // The first line after the table only ends it.
      if (!line.startsWith('|')) state = 'normal';
    } else {
      recorded.push(number);
      if (line.startsWith(FENCE)) state = 'fence';
      else if (line.startsWith('|')) state = 'table';
    }
  }
  return recorded;
}

const BLOCK_TAG = /<(h[1-6]|p|ul|ol|blockquote|pre|hr|table|div)(?=[\s>/])/g;

/** Gives the block tags of `html` a `data-line` each, in order, while numbers last. */
export function annotateLines(html: string, lines: readonly number[]): string {
  let next = 0;
  return html.replace(BLOCK_TAG, (tag: string, name: string) =>
    next < lines.length ? `<${name} data-line="${lines[next++]}"` : tag,
  );
}

// ---------------------------------------------------------------------------
// Links whose target would run script or smuggle a document in lose their
// target and keep their text. markdown-it refuses most of them already.

const ANCHOR = /<a(?=[\s>])[^>]*>/g;
const HREF = /\s+href\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+)/i;
const DANGEROUS_SCHEME = /^(?:javascript|vbscript|data):/i;

// The scheme as a browser would read it: character references decoded, and
// the white space and control characters it skips removed.
function schemeView(value: string): string {
  return value
    .replace(/&#x([0-9a-f]+);?/gi, (_, hex: string) => String.fromCodePoint(parseInt(hex, 16) % 0x110000))
    .replace(/&#(\d+);?/g, (_, dec: string) => String.fromCodePoint(parseInt(dec, 10) % 0x110000))
    .replace(/&colon;/gi, ':')
    .replace(/&(?:tab|newline);/gi, '')
    .replace(/[\u0000-\u0020]/g, '');
}

export function stripDangerousLinks(html: string): string {
  return html.replace(ANCHOR, (tag) => {
    const href = HREF.exec(tag);
    if (!href) return tag;
    const value = href[1].replace(/^["']|["']$/g, '');
    if (!DANGEROUS_SCHEME.test(value) && !DANGEROUS_SCHEME.test(schemeView(value))) return tag;
    return tag.slice(0, href.index) + tag.slice(href.index + href[0].length);
  });
}

// ---------------------------------------------------------------------------
// Wide tables scroll sideways in their own box instead of widening the page.

export function wrapTables(html: string): string {
  return html
    .replace(/<table(?=[\s>])/g, '<div class="ne-table-scroll"><table')
    .replace(/<\/table>/g, '</table></div>');
}
