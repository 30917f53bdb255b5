// Markdown to the reading view's HTML: markdown-it with task lists,
// footnotes and, on request, KaTeX math (see `parser.ts`), rendered in
// chunks of whole top-level blocks (see `chunks.ts`). The libraries load on
// first use; KaTeX only for a render with math.

import type { ChunkOptions } from './chunks';
import type { HtmlRulesEnv } from './html-rules';
import { attachKatexStylesheet } from './katex-stylesheet';
import { createParser, loadLibraries, type Libraries, type Parser, type RenderOptions } from './parser';

export {
  CHUNK_LINES,
  READ_SLICE_MS,
  renderMarkdownChunks,
  type ArticleChunk,
  type ChunkedRender,
  type Pause,
  type Slices,
} from './chunks';
export { KATEX_STYLESHEET, attachKatexStylesheet } from './katex-stylesheet';
export type { RenderOptions } from './parser';

export interface RenderResult {
  html: string;
}

// A little of everything an article holds, for a first run of the renderer.
const SAMPLE = [
  '# Heading',
  '## Section',
  '### Part',
  'Text with *emphasis*, **strong**, `code`, ~~struck~~, [a link](https://example.org/) and https://example.org/,',
  'a note[^1] and $x_1^2$.',
  '- [x] done\n- [ ] open\n  - nested',
  '1. one\n2. two',
  '> quoted',
  '| a | b |\n|---|--:|\n| 1 | 2 |',
  '```js\nconst answer = 42;\n```',
  '$$\n\\sum_i x_i\n$$',
  '---',
  '[^1]: The note.',
].join('\n\n');

/**
 * Loads the renderer and runs it once over a small sample, so that a first
 * real render finds its code loaded and warm; yields the sample's HTML.
 * Nothing is attached to the page.
 */
export async function prepareRenderer(options: RenderOptions = {}): Promise<string> {
  return parserFor(await loadLibraries(options)).render(SAMPLE);
}

/** Math options for a part of a text: KaTeX changes nothing where no dollar sign is written. */
export function mathFor(text: string, math: boolean | undefined): RenderOptions {
  return { math: !!math && text.includes('$') };
}

// The parsers of whole texts, with math and without, made once: a short
// text (a long one's opening) is then one parse, with no set-up before it.
const parsers = new Map<boolean, Parser>();

function parserFor(libs: Libraries): Parser {
  const math = !!libs.katex;
  let md = parsers.get(math);
  if (!md) parsers.set(math, (md = createParser(libs)));
  return md;
}

/** A text in one piece: the same HTML as its chunks joined. */
export async function renderMarkdown(source: string, options: ChunkOptions = {}): Promise<RenderResult> {
  const md = parserFor(await loadLibraries(options));
  const env: HtmlRulesEnv & { [key: string | symbol]: unknown } = {
    marks: options.marks !== false,
    metadata: options.metadata !== false,
  };
  const html = md.render(source, env);
  if (env.typeset) void attachKatexStylesheet();
  return { html };
}

/**
 * The opening of a long text, cut at a blank line outside fences after
 * about `lines` lines, for a quick first look while the whole is parsed;
 * null when the text is not much longer than that.
 */
export function openingOf(source: string, lines: number): string | null {
  let fence: string | null = null;
  let start = 0;
  let number = 0;
  while (start < source.length) {
    let end = source.indexOf('\n', start);
    if (end < 0) return null;
    number += 1;
    const line = source.slice(start, end).trim();
    if (fence !== null) {
      if (line.startsWith(fence)) fence = null;
    } else if (line.startsWith('```') || line.startsWith('~~~')) {
      fence = line.slice(0, 3);
    } else if (line.startsWith('$$')) {
      if (!(line.length > 2 && line.endsWith('$$'))) fence = '$$';
    } else if (line === '' && number >= lines) {
      // Far enough from the end that the rest is worth waiting for.
      return source.length - end > end * 2 ? source.slice(0, end) : null;
    }
    start = end + 1;
  }
  return null;
}
