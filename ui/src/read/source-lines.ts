// Source lines on the article's blocks: each block element carries the
// line its Markdown starts on (`data-line`, counted from 1), taken from the
// parser's own map of the block. The scroll hand-over between editor and
// article goes by these marks.

import type { Parser, Token } from './parser';

/** What a parse is told about the marks. */
export interface SourceLinesEnv {
  /** Lines of the whole text above the part parsed; 0 when it is the whole. */
  lineOffset?: number;
  /** False: no marks at all (a copy leaves the page without them). */
  marks?: boolean;
}

export const MARK = 'data-line';

// The elements a mark goes on: the blocks a reader sees as blocks. List
// items, table rows and cells go by their list's or table's mark.
const MARKED_TAGS = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'blockquote', 'pre', 'hr', 'table']);
const MARKED_TYPES = new Set(['fence', 'code_block', 'math_block', 'front_matter']);

/** The line (from 1) that a block token's element is marked with, or null for none. */
export function markedLine(token: Token, lineOffset: number): number | null {
  if (!token.map || token.nesting < 0 || token.hidden || !token.block) return null;
  if (!MARKED_TAGS.has(token.tag) && !MARKED_TYPES.has(token.type)) return null;
  return lineOffset + token.map[0] + 1;
}

// A rule that puts its token's attributes on an inner element (a fence's go
// on its `code`) or none at all (display math) gets the mark on its outer
// element, `tag`, here.
function markOuter(md: Parser, type: string, tag: string): void {
  const open = `<${tag}`;
  const render = md.renderer.rules[type];
  if (!render) return;
  md.renderer.rules[type] = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    const line = token.attrGet(MARK);
    if (line === null) return render(tokens, idx, options, env, self);
    const attrs = token.attrs;
    token.attrs = attrs?.filter(([name]) => name !== MARK) ?? null;
    try {
      const html = render(tokens, idx, options, env, self);
      if (!html.startsWith(open)) return html;
      return `${open} ${MARK}="${line}"${html.slice(open.length)}`;
    } finally {
      token.attrs = attrs;
    }
  };
}

export function sourceLines(md: Parser): void {
  // Straight after the block parse, so the mark comes first among a
  // block's attributes, before what later rules add (a task list's class).
  md.core.ruler.after('block', 'source_lines', (state) => {
    const env = state.env as SourceLinesEnv;
    if (env.marks === false) return;
    const offset = env.lineOffset ?? 0;
    for (const token of state.tokens) {
      const line = markedLine(token, offset);
      if (line !== null) token.attrs = [[MARK, String(line)], ...(token.attrs ?? [])];
    }
  });
  markOuter(md, 'fence', 'pre');
  markOuter(md, 'math_block', 'p');
}
