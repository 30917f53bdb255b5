// Front matter in the article: the metadata block at the top of a document,
// by the rule the live preview follows, shown as a muted block of its own
// text instead of the rule and heading Markdown would make of it. A copy of
// the article for elsewhere leaves it out.

import { frontMatterLines } from '../base/front-matter';
import type { Parser } from './parser';
import type { SourceLinesEnv } from './source-lines';

export interface FrontMatterEnv extends SourceLinesEnv {
  /** False: the block is read as front matter but not shown. */
  metadata?: boolean;
}

export const FRONT_MATTER_CLASS = 'ne-front-matter';

export function frontMatter(md: Parser): void {
  md.block.ruler.before('table', 'front_matter', (state, startLine, endLine, silent) => {
    // Only the top of the whole text, never a later part parsed alone.
    const env = state.env as FrontMatterEnv;
    if (startLine !== 0 || (env.lineOffset ?? 0) !== 0 || state.parentType !== 'root' || state.blkIndent !== 0) {
      return false;
    }
    const lineText = (n: number) => state.src.slice(state.bMarks[n - 1], state.eMarks[n - 1]);
    const lines = frontMatterLines(endLine, lineText);
    if (lines === 0) return false;
    if (silent) return true;
    const token = state.push('front_matter', 'pre', 0);
    token.block = true;
    token.map = [startLine, lines];
    token.markup = lineText(1).trim();
    token.content = lines > 2 ? state.getLines(1, lines - 1, 0, true) : '';
    token.attrSet('class', FRONT_MATTER_CLASS);
    state.line = lines;
    return true;
  });
  md.renderer.rules.front_matter = (tokens, idx, _options, env, self) => {
    if ((env as FrontMatterEnv).metadata === false) return '';
    const token = tokens[idx];
    return `<pre${self.renderAttrs(token)}>${md.utils.escapeHtml(token.content)}</pre>\n`;
  };
}
