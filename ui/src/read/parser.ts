// The reading view's markdown-it: the libraries, loaded on first use (KaTeX
// only for a render with math), and the one factory that sets a parser up
// with the plug-ins and this view's own rules.

import type MarkdownIt from 'markdown-it';
import { lazyChunk } from '../base/lazy-chunk';
import { linearFootnoteTail } from './footnote-tail';
import { frontMatter } from './front-matter';
import { htmlRules } from './html-rules';
import { sourceLines } from './source-lines';

export type MarkdownItClass = typeof MarkdownIt;
export type Parser = InstanceType<MarkdownItClass>;
export type Token = ReturnType<Parser['parse']>[number];

type Plugin = (md: Parser) => void;
type KatexPlugin = typeof import('@vscode/markdown-it-katex').default;

export interface Libraries {
  MarkdownIt: MarkdownItClass;
  taskLists: Plugin;
  footnote: Plugin;
  /** Present when math is to be typeset. */
  katex?: KatexPlugin;
}

export interface RenderOptions {
  /** Typeset math between dollar signs with KaTeX. */
  math?: boolean;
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

const loadBase = lazyChunk(async () => {
  const [md, tasks, notes] = await Promise.all([
    import('markdown-it'),
    import('markdown-it-task-lists'),
    import('markdown-it-footnote'),
  ]);
  return {
    MarkdownIt: exported<MarkdownItClass>(md),
    taskLists: exported<Plugin>(tasks),
    footnote: exported<Plugin>(notes),
  };
});

const loadMath = lazyChunk(async () => {
  const start = performance.now();
  const plugin = exported<KatexPlugin>(await import('@vscode/markdown-it-katex'));
  // Read by the reading benchmark.
  performance.measure('tolvane:read-load-math', { start });
  return plugin;
});

/** The libraries a render with these options needs, all on their way at once. */
export async function loadLibraries(options: RenderOptions): Promise<Libraries> {
  const [base, katex] = await Promise.all([loadBase(), options.math ? loadMath() : null]);
  return katex ? { ...base, katex } : base;
}

/**
 * The reading view's parser: CommonMark without raw HTML, bare addresses
 * as links, task lists, footnotes and, with KaTeX loaded, math; front
 * matter as a metadata block, every block marked with its source line,
 * tables in a scrolling box, links checked.
 */
export function createParser(libs: Libraries): Parser {
  const md = new libs.MarkdownIt({ html: false, linkify: true });
  md.use(libs.taskLists).use(libs.footnote).use(linearFootnoteTail);
  if (libs.katex) {
    // Untrusted input: no \href or \html… commands, and a formula KaTeX
    // cannot parse shows its own source instead of an error message.
    md.use(libs.katex, { throwOnError: false, trust: false } as Parameters<KatexPlugin>[1]);
  }
  return md.use(frontMatter).use(sourceLines).use(htmlRules);
}
