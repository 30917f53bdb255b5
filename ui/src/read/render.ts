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
const loadMath = cached(async () => {
  const start = performance.now();
  const plugin = exported<KatexPlugin>(await import('@vscode/markdown-it-katex'));
  // Read by the reading benchmark.
  performance.measure('tolvane:read-load-math', { start });
  return plugin;
});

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

/** One stretch of whole top-level blocks of the article, rendered when asked for. */
export interface ArticleChunk {
  /** The `data-line` marks its HTML carries, in order. */
  readonly marks: readonly number[];
  /** Source lines it covers, for a first guess at its height. */
  readonly lineCount: number;
  /**
   * The finished HTML of these blocks (marked, sanitised, tables wrapped),
   * rendered anew on each call: the view keeps what it built, so nothing
   * holds a second copy.
   */
  html(): string;
}

export interface ChunkedRender {
  chunks: ArticleChunk[];
}

/** A chunk closes at the first top-level block boundary past this many source lines. */
export const CHUNK_LINES = 150;

type Token = ReturnType<Parser['parse']>[number];
type Renderer = Parser['renderer'];

// Math typesets in the renderer, the costly step that chunks put off. To
// know in advance which line marks a chunk takes, its block tags are
// counted in an output that stands a bare paragraph in for each formula
// that would bring one (display math) and nothing for inline math: KaTeX's
// own markup is spans and MathML, never one of the marked block tags.
function countingRenderer(renderer: Renderer): Renderer {
  const counting = Object.create(renderer) as Renderer;
  const paragraph = () => '<p>';
  counting.rules = {
    ...renderer.rules,
    text: () => '',
    math_inline: () => '',
    math_block: paragraph,
    math_inline_block: paragraph,
    math_inline_bare_block: paragraph,
  };
  return counting;
}

function countBlockTags(html: string): number {
  let count = 0;
  BLOCK_TAG.lastIndex = 0;
  while (BLOCK_TAG.exec(html)) count += 1;
  return count;
}

/** Splits the token stream after top-level blocks; lists, tables, quotes, fences and footnotes stay whole. */
function chunkRanges(tokens: readonly Token[]): Array<[number, number, number]> {
  const ranges: Array<[number, number, number]> = [];
  let start = 0;
  let lines = 0;
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    // Openers and self-contained blocks carry the source lines they span.
    if (token.level === 0 && token.nesting >= 0 && token.map) lines += token.map[1] - token.map[0];
    if (token.level === 0 && token.nesting <= 0 && lines >= CHUNK_LINES) {
      ranges.push([start, i + 1, lines]);
      start = i + 1;
      lines = 0;
    }
  }
  if (start < tokens.length) ranges.push([start, tokens.length, Math.max(lines, 1)]);
  return ranges;
}

async function parser(options: RenderOptions): Promise<Parser> {
  // Both on their way at once.
  const [libs, katexPlugin] = await Promise.all([loadLibraries(), options.math ? loadMath() : null]);
  const md = new libs.MarkdownIt({ html: false, linkify: true });
  md.use(libs.taskLists).use(libs.footnote);
  if (katexPlugin) {
    // Untrusted input: no \href or \html… commands, and a formula KaTeX
    // cannot parse shows its own source instead of an error message.
    md.use(katexPlugin, { throwOnError: false, trust: false } as Parameters<typeof katexPlugin>[1]);
  }
  return md;
}

/** Gives the page a moment between slices of a long parse. */
export type Pause = () => Promise<void>;

/** How long the parse runs before it pauses, when it is asked to. */
const SLICE_MS = 40;

interface CoreState {
  src: string;
  tokens: Token[];
}

interface CoreRule {
  name: string;
  enabled: boolean;
  fn(state: CoreState): void;
}

interface BlockState {
  line: number;
  lineMax: number;
  level: number;
  blkIndent: number;
  tight: boolean;
  sCount: number[];
  skipEmptyLines(line: number): number;
  isEmpty(line: number): boolean;
}

type BlockRule = (state: BlockState, line: number, end: number, silent: boolean) => boolean;

/**
 * `md.parse`, with pauses: markdown-it's own core chain, except that the
 * block and inline steps, the long ones, are walked here one top-level
 * block and one inline run at a time (the block walk is markdown-it's
 * top-level loop as written there), so a long text keeps the page alive.
 */
async function parseWithPauses(
  md: Parser,
  source: string,
  env: Record<string, unknown>,
  pause: Pause,
): Promise<Token[]> {
  const core = md.core as unknown as {
    State: new (src: string, md: Parser, env: object) => CoreState;
    ruler: { __rules__: CoreRule[] };
  };
  const state = new core.State(source, md, env);
  let deadline = performance.now() + SLICE_MS;
  const breathe = async (): Promise<void> => {
    if (performance.now() < deadline) return;
    await pause();
    deadline = performance.now() + SLICE_MS;
  };

  async function blocks(): Promise<void> {
    if (!state.src) return;
    const block = md.block as unknown as {
      State: new (src: string, md: Parser, env: object, tokens: Token[]) => BlockState;
      ruler: { getRules(chain: string): BlockRule[] };
    };
    const blockState = new block.State(state.src, md, env, state.tokens);
    const rules = block.ruler.getRules('');
    const end = blockState.lineMax;
    let line = blockState.line;
    let hasEmptyLines = false;
    while (line < end) {
      blockState.line = line = blockState.skipEmptyLines(line);
      if (line >= end) break;
      if (blockState.sCount[line] < blockState.blkIndent) break;
      if (blockState.level >= md.options.maxNesting) {
        blockState.line = end;
        break;
      }
      const prevLine = blockState.line;
      let ok = false;
      for (const rule of rules) {
        ok = rule(blockState, line, end, false);
        if (ok) {
          if (prevLine >= blockState.line) throw new Error("block rule didn't increment state.line");
          break;
        }
      }
      if (!ok) throw new Error('none of the block rules matched');
      blockState.tight = !hasEmptyLines;
      if (blockState.isEmpty(blockState.line - 1)) hasEmptyLines = true;
      line = blockState.line;
      if (line < end && blockState.isEmpty(line)) {
        hasEmptyLines = true;
        line++;
        blockState.line = line;
      }
      await breathe();
    }
  }

  for (const rule of core.ruler.__rules__) {
    if (!rule.enabled) continue;
    if (rule.name === 'block') {
      await blocks();
    } else if (rule.name === 'inline') {
      const tokens = state.tokens;
      for (let i = 0; i < tokens.length; i++) {
        const token = tokens[i];
        if (token.type !== 'inline') continue;
        md.inline.parse(token.content, md, env, token.children ?? []);
        if ((i & 63) === 0) await breathe();
      }
    } else {
      rule.fn(state);
      await breathe();
    }
  }
  return state.tokens;
}

/**
 * The article as chunks: the whole text is parsed once (references,
 * footnotes and task lists see all of it), and each chunk's HTML is made
 * from that one token stream when it is first asked for. Joined in order,
 * the chunks' HTML is exactly `renderMarkdown`'s. With `pause`, the parse
 * stops for it now and then.
 */
export async function renderMarkdownChunks(
  source: string,
  options: RenderOptions = {},
  pause?: Pause,
): Promise<ChunkedRender> {
  const md = await parser(options);
  const env: Record<string, unknown> = {};
  const tokens = pause ? await parseWithPauses(md, source, env, pause) : md.parse(source, env);
  const lines = recordedLines(source);
  const counting = countingRenderer(md.renderer);
  let used = 0;
  const chunks: ArticleChunk[] = [];
  let deadline = performance.now() + SLICE_MS;
  for (const [from, to, lineCount] of chunkRanges(tokens)) {
    const slice = tokens.slice(from, to);
    const first = used;
    used += countBlockTags(counting.render(slice, md.options, env));
    const marks = lines.slice(first, used);
    chunks.push({
      marks,
      lineCount,
      html() {
        const out = md.renderer.render(slice, md.options, env);
        if (options.math && out.includes('class="katex') && typeof document !== 'undefined') {
          attachKatexStylesheet(document);
        }
        return wrapTables(stripDangerousLinks(annotateLines(out, marks)));
      },
    });
    if (pause && performance.now() >= deadline) {
      await pause();
      deadline = performance.now() + SLICE_MS;
    }
  }
  return { chunks };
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
  const md = await parser(options);
  return wrapTables(md.render(SAMPLE));
}

/** Math options for a part of a text: KaTeX changes nothing where no dollar sign is written. */
export function mathFor(text: string, math: boolean | undefined): RenderOptions {
  return { math: !!math && text.includes('$') };
}

export async function renderMarkdown(source: string, options: RenderOptions = {}): Promise<RenderResult> {
  const { chunks } = await renderMarkdownChunks(source, options);
  return { html: chunks.map((chunk) => chunk.html()).join('') };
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
