// A long article in chunks of whole top-level blocks, each parsed and
// rendered only when it is asked for, so that no token stream of the whole
// text is ever held. A first pass reads the block structure alone, a
// window of lines at a time, to learn where the top-level blocks start and
// what the whole text defines (link references, footnote labels). A chunk
// is then its own stretch of source, parsed with those definitions and
// marked with its own lines; joined in order, the chunks' HTML is the one
// render of the whole text.
//
// Footnotes are numbered in the order they are first referenced in the
// whole text, and their list closes the article. A text with footnotes is
// therefore parsed once through, in order, to learn where each chunk's
// numbering starts and to collect the notes' own blocks.

import { attachKatexStylesheet } from './katex-stylesheet';
import type { HtmlRulesEnv } from './html-rules';
import { createParser, loadLibraries, type Libraries, type Parser, type RenderOptions, type Token } from './parser';
import { MARK, markedLine } from './source-lines';
import type { FrontMatterEnv } from './front-matter';

export interface ChunkOptions extends RenderOptions {
  /** False: the HTML carries no source-line marks. */
  marks?: boolean;
  /** False: front matter is not shown. */
  metadata?: boolean;
}

/** One stretch of whole top-level blocks of the article, rendered when asked for. */
export interface ArticleChunk {
  /** The `data-line` marks its HTML carries, in order. */
  readonly marks: readonly number[];
  /** Source lines it covers, for a first guess at its height. */
  readonly lineCount: number;
  /**
   * The finished HTML of these blocks, rendered anew on each call: the
   * view keeps what it built, so nothing holds a second copy.
   */
  html(): string;
}

export interface ChunkedRender {
  chunks: ArticleChunk[];
}

/** Gives the page a moment between slices of a long render; rejects when the work is to stop. */
export type Pause = () => Promise<void>;

/** How a long piece of work shares the page: it pauses now and then, and tells how far it is. */
export interface Slices {
  pause: Pause;
  /** How much of the work is done, from 0 to 1. */
  progress?(done: number): void;
  /** How long the work may run before it pauses next, in ms; SLICE_MS when not given. */
  budget?(): number;
}

/** A chunk closes at the first top-level block boundary past this many source lines. */
export const CHUNK_LINES = 60;

/** How long the work runs before it pauses, when it is asked to. */
export const SLICE_MS = 30;

/**
 * The same while the reader is looking at the page (the opening shown, the
 * article on its way): short enough that a slice and the frame after it
 * fit in one frame's time.
 */
export const READ_SLICE_MS = 10;

/** Lines the block pass reads at a time (more when one block is longer). */
export const WINDOW_LINES = 400;

interface FootnoteEntry {
  label?: string;
  count: number;
  content?: string;
  tokens?: Token[];
}

interface FootnotesEnv {
  refs?: Record<string, number>;
  list?: FootnoteEntry[];
}

interface ChunkEnv extends FrontMatterEnv, HtmlRulesEnv {
  references?: Record<string, { href: string; title: string }>;
  footnotes?: FootnotesEnv;
  /** Where a chunk's parse leaves the footnotes' own blocks. */
  notes?: Token[];
  [key: string | symbol]: unknown;
}

/** Where a chunk's footnote numbering starts: how many notes are numbered before it, and how often each was referenced. */
interface NotesAt {
  length: number;
  counts: number[];
}

interface Span {
  from: number;
  to: number;
  line: number;
  lineCount: number;
  marks: number[];
  notesAt: NotesAt | null;
}

function timer(pause: Pause | undefined, sliceMs: number): () => Promise<void> {
  let deadline = performance.now() + sliceMs;
  return async () => {
    if (!pause || performance.now() < deadline) return;
    await pause();
    deadline = performance.now() + sliceMs;
  };
}

// markdown-it's own first step (line breaks as LF, NUL replaced), done once
// for the whole text so that every chunk is cut from the same text.
function normalized(libs: Libraries, source: string): string {
  if (!source.includes('\r') && !source.includes('\0')) return source;
  const md = new libs.MarkdownIt();
  md.core.ruler.enableOnly(['normalize']);
  const state = new md.core.State(source, md, {});
  md.core.process(state);
  return state.src;
}

// Offsets of the lines of text[from, to), as far as `to`.
function lineStarts(text: string, from: number, to: number): number[] {
  const starts = [from];
  for (let at = text.indexOf('\n', from); at >= 0 && at < to; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

// Where a window of about `lines` lines from `from` ends: after the next
// blank line, where a reference definition cannot be cut in two.
function windowEnd(text: string, from: number, lines: number): number {
  let at = from;
  for (let n = 0; n < lines; n++) {
    const next = text.indexOf('\n', at);
    if (next < 0) return text.length;
    at = next + 1;
  }
  for (let n = 0; n < lines; n++) {
    const next = text.indexOf('\n', at);
    if (next < 0) return text.length;
    if (text.slice(at, next).trim() === '') return next + 1;
    at = next + 1;
  }
  return at;
}

/** The chunk parser: footnotes' blocks are left in `env.notes`, and their list is not appended. */
function chunkParser(libs: Libraries): Parser {
  const md = createParser(libs);
  // A chunk's own definitions must not undo the numbers that notes
  // defined there were given in an earlier chunk.
  md.core.ruler.after('block', 'footnote_numbers', (state) => {
    const notes = (state.env as ChunkEnv).footnotes;
    if (!notes?.list || !notes.refs) return;
    notes.list.forEach((entry, id) => {
      if (entry.label !== undefined) notes.refs![`:${entry.label}`] = id;
    });
  });
  md.core.ruler.before('footnote_tail', 'footnote_blocks', (state) => {
    const env = state.env as ChunkEnv;
    let inside = false;
    state.tokens = state.tokens.filter((token) => {
      if (token.type === 'footnote_reference_open') inside = true;
      if (inside) env.notes?.push(token);
      if (token.type === 'footnote_reference_close') {
        inside = false;
        return false;
      }
      return !inside;
    });
  });
  md.core.ruler.disable('footnote_tail');
  return md;
}

/** The list of footnotes that closes the article, made by the footnote plug-in from the notes' blocks. */
function footnoteList(libs: Libraries, notes: Token[], env: ChunkEnv): Token[] {
  const md = createParser(libs);
  // What the whole text's parse does after its inline step.
  md.core.ruler.disable(['normalize', 'block', 'inline', 'source_lines']);
  const state = new md.core.State('', md, env);
  state.tokens = notes;
  md.core.process(state);
  return state.tokens;
}

interface BlockPass {
  spans: Span[];
  /** What the whole text defines: link references and footnote labels. */
  defined: ChunkEnv;
}

/**
 * Reads the blocks of the whole text, a window of lines at a time, into
 * spans of whole top-level blocks. The last block of a window may be cut
 * short by the window's end, so the next window starts again where it does.
 */
async function blockPass(md: Parser, text: string, marks: boolean, breathe: () => Promise<void>): Promise<BlockPass> {
  const defined: ChunkEnv = { references: {} };
  const spans: Span[] = [];
  let open: Span | null = null;
  const close = (to: number) => {
    if (open) open.to = to;
    open = null;
  };
  let from = 0;
  let line = 0;
  let want = WINDOW_LINES;
  while (from < text.length) {
    const end = windowEnd(text, from, want);
    const last = end >= text.length;
    const tokens: Token[] = [];
    defined.lineOffset = line;
    md.block.parse(text.slice(from, end), md, defined, tokens);
    // Top-level blocks by the index of their first token and their first line.
    const blocks: Array<[number, number]> = [];
    for (let i = 0; i < tokens.length; i++) {
      const token = tokens[i];
      if (token.level !== 0 || token.nesting < 0) continue;
      // A note's definition starts where its first block does.
      const first = token.map ? token : token.type === 'footnote_reference_open' ? tokens[i + 1] : null;
      if (first?.map) blocks.push([i, first.map[0]]);
    }
    const keep = last ? blocks.length : blocks.length - 1;
    if (keep < 1 && !last) {
      want *= 2;
      continue;
    }
    const starts = lineStarts(text, from, end);
    let inNote = false;
    for (let b = 0; b < keep; b++) {
      const [index, blockLine] = blocks[b];
      const next = b + 1 < blocks.length ? blocks[b + 1][0] : tokens.length;
      if (!open) {
        // The first span also holds whatever stands before the first block.
        const first = spans.length === 0;
        open = {
          from: first ? 0 : starts[blockLine],
          to: text.length,
          line: first ? 0 : line + blockLine,
          lineCount: 0,
          marks: [],
          notesAt: null,
        };
        spans.push(open);
      }
      const span: Span = open;
      for (let i = index; i < next; i++) {
        const token = tokens[i];
        if (token.type === 'footnote_reference_open') inNote = true;
        else if (token.type === 'footnote_reference_close') inNote = false;
        else if (token.level === 0 && token.nesting >= 0 && token.map) span.lineCount += token.map[1] - token.map[0];
        // A note's blocks are marked where the notes list shows them.
        const mark = marks && !inNote ? markedLine(token, line) : null;
        if (mark !== null) span.marks.push(mark);
      }
      if (span.lineCount >= CHUNK_LINES) close(b + 1 < blocks.length ? starts[blocks[b + 1][1]] : end);
    }
    if (last) break;
    const nextLine = blocks[keep][1];
    from = starts[nextLine];
    line += nextLine;
    want = WINDOW_LINES;
    await breathe();
  }
  close(text.length);
  return { spans, defined };
}

/**
 * The article as chunks. With `pause`, the work stops for it every
 * `sliceMs` or so (a long text's passes take a while).
 */
export async function renderMarkdownChunks(
  source: string,
  options: ChunkOptions = {},
  pause?: Pause,
  sliceMs = SLICE_MS,
): Promise<ChunkedRender> {
  const libs = await loadLibraries(options);
  const breathe = timer(pause, sliceMs);
  const md = chunkParser(libs);
  const text = normalized(libs, source);
  const marks = options.marks !== false;
  const metadata = options.metadata !== false;
  const { spans, defined } = await blockPass(md, text, marks, breathe);

  const labels = Object.keys(defined.footnotes?.refs ?? {});
  const references = defined.references;
  const envFor = (span: Span, list: FootnoteEntry[] | null): ChunkEnv => {
    const env: ChunkEnv = { references, lineOffset: span.line, marks, metadata };
    if (list) {
      const refs: Record<string, number> = {};
      for (const label of labels) refs[label] = -1;
      env.footnotes = { refs, list };
    }
    return env;
  };
  const chunkText = (span: Span) => text.slice(span.from, span.to);

  // The pass in order, for the footnotes' numbers and blocks.
  let notesChunk: ArticleChunk | null = null;
  let finalList: FootnoteEntry[] = [];
  if (labels.length > 0 || text.includes('^[')) {
    const notes: Token[] = [];
    for (const span of spans) {
      span.notesAt = { length: finalList.length, counts: finalList.map((entry) => entry.count) };
      const env = envFor(span, finalList);
      env.notes = notes;
      md.parse(chunkText(span), env);
      finalList = env.footnotes?.list ?? finalList;
      await breathe();
    }
    if (finalList.length > 0) {
      const refs: Record<string, number> = {};
      for (const label of labels) refs[label] = -1;
      finalList.forEach((entry, id) => {
        if (entry.label !== undefined) refs[`:${entry.label}`] = id;
      });
      const env: ChunkEnv = { references, footnotes: { refs, list: finalList }, marks };
      const tokens = footnoteList(libs, notes, env);
      const html = md.renderer.render(tokens, md.options, env);
      const noteMarks = tokens.flatMap((token) => {
        const mark = token.attrGet(MARK);
        return mark === null ? [] : [Number(mark)];
      });
      const typeset = !!env.typeset;
      notesChunk = {
        marks: noteMarks,
        lineCount: Math.max(1, noteMarks.length),
        html() {
          if (typeset) void attachKatexStylesheet();
          return html;
        },
      };
    }
  }

  const chunks: ArticleChunk[] = spans.map((span) => ({
    marks: span.marks,
    lineCount: Math.max(span.lineCount, 1),
    html() {
      let list: FootnoteEntry[] | null = null;
      if (span.notesAt) {
        const { length, counts } = span.notesAt;
        list = finalList.slice(0, length).map((entry, id) => ({ ...entry, count: counts[id] }));
      }
      const env = envFor(span, list);
      const tokens = md.parse(chunkText(span), env);
      const html = md.renderer.render(tokens, md.options, env);
      if (env.typeset) void attachKatexStylesheet();
      return html;
    },
  }));
  if (notesChunk) chunks.push(notesChunk);
  return { chunks };
}
