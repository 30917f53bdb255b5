// Where the live preview's formulas go: inline ones found line by line in the
// visible ranges, outside code and away from the selection's lines; a `$$`
// paragraph as one display formula on its first line, its other lines folded.

import type { EditorState, Range, Text } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import type { SyntaxNode } from '@lezer/common';
import { blockMath, findInlineMath, MathWidget, type Typesetter } from './math';

export interface MathSpan {
  from: number;
  to: number;
  decoration: Range<Decoration>;
}

// Math is text there, as in Read.
const literal = new Set(['InlineCode', 'CodeText', 'FencedCode', 'CodeBlock', 'HTMLBlock', 'CommentBlock', 'URL']);

// A display formula longer than this stays as written: its lines are folded
// one decoration each.
const MAX_BLOCK_LINES = 200;

function inLiteral(state: EditorState, pos: number): boolean {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (literal.has(node.name)) return true;
  }
  return false;
}

export function inlineMathSpans(
  state: EditorState,
  visibleRanges: readonly { from: number; to: number }[],
  katex: Typesetter,
  isTouched: (from: number, to: number) => boolean,
): MathSpan[] {
  const doc = state.doc;
  const spans: MathSpan[] = [];
  const seen = new Set<number>();
  for (const { from, to } of visibleRanges) {
    for (let pos = doc.lineAt(from).from; pos <= to;) {
      const line = doc.lineAt(pos);
      pos = line.to + 1;
      if (seen.has(line.from) || !line.text.includes('$') || isTouched(line.from, line.to)) continue;
      seen.add(line.from);
      if (blockMath(line.text) !== null) continue;
      for (const m of findInlineMath(line.text)) {
        const at = line.from + m.from;
        if (inLiteral(state, at)) continue;
        const widget = new MathWidget(m.tex, false, katex);
        spans.push({
          from: at,
          to: line.from + m.to,
          decoration: Decoration.replace({ widget }).range(at, line.from + m.to),
        });
      }
    }
  }
  return spans;
}

const folded = Decoration.line({ class: 'ne-md-math-fold' });
const shown = Decoration.line({ class: 'ne-md-math-line' });

/**
 * A `$$` paragraph's decorations; true when the paragraph is display math
 * (typeset, or as written while the selection touches it).
 */
export function blockMathDecorations(
  doc: Text,
  paragraph: SyntaxNode,
  katex: Typesetter,
  isTouched: (from: number, to: number) => boolean,
  add: (key: string, range: Range<Decoration>) => void,
): boolean {
  const tex = blockMath(doc.sliceString(paragraph.from, paragraph.to));
  if (tex === null) return false;
  if (isTouched(paragraph.from, paragraph.to)) return true;
  const first = doc.lineAt(paragraph.from);
  const last = doc.lineAt(paragraph.to);
  if (last.number - first.number >= MAX_BLOCK_LINES) return true;
  add(`ml${first.from}`, shown.range(first.from));
  const widget = new MathWidget(tex, true, katex);
  add(`mb${first.from}`, Decoration.replace({ widget }).range(paragraph.from, first.to));
  for (let n = first.number + 1; n <= last.number; n++) {
    const line = doc.line(n);
    add(`mf${line.from}`, folded.range(line.from));
    if (line.length > 0) add(`mh${line.from}`, Decoration.replace({}).range(line.from, line.to));
  }
  return true;
}
