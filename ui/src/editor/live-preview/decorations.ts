// The live preview's decorations: one walk of the syntax tree over each
// visible range, so the cost follows the viewport and not the document.
// Markup is hidden only away from the lines the selection touches; what is
// under the cursor stays plain, editable Markdown.

import { type EditorState, type Range } from '@codemirror/state';
import { Decoration, type DecorationSet, type WidgetType } from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import type { SyntaxNode, SyntaxNodeRef } from '@lezer/common';
import { isShownLink, parsedDestination, pictureAddress } from '../../base/addresses';
import { findFrontMatter } from './front-matter';
import { LIVE_PREVIEW_LIMIT } from './limit';
import { ImagePlaceholderWidget, ImageWidget, RuleWidget, TaskCheckboxWidget } from './widgets';
import { blockMathDecorations, inlineMathSpans, type MathSpan } from './math-decorations';
import type { Typesetter } from './math';
import { tableDecorations } from './tables';

/** Inline constructs: the class of the whole node and the markers hidden away from the cursor. */
const inlineMarkupRules: Readonly<Record<string, { cls: string; marker: string }>> = {
  Emphasis: { cls: 'ne-md-emph', marker: 'EmphasisMark' },
  StrongEmphasis: { cls: 'ne-md-strong', marker: 'EmphasisMark' },
  Strikethrough: { cls: 'ne-md-strike', marker: 'StrikethroughMark' },
  InlineCode: { cls: 'ne-md-code', marker: 'CodeMark' },
};

const headingClasses: Readonly<Record<string, string>> = {
  ATXHeading1: 'ne-md-h1',
  ATXHeading2: 'ne-md-h2',
  ATXHeading3: 'ne-md-h3',
  ATXHeading4: 'ne-md-h4',
  ATXHeading5: 'ne-md-h5',
  ATXHeading6: 'ne-md-h6',
  SetextHeading1: 'ne-md-h1',
  SetextHeading2: 'ne-md-h2',
};

/** Line spans (first and last line number) touched by the selection. */
type CursorLines = ReadonlyArray<readonly [number, number]>;

function cursorLines(state: EditorState): CursorLines {
  return state.selection.ranges.map((r) => [state.doc.lineAt(r.from).number, state.doc.lineAt(r.to).number] as const);
}

export interface LiveContext {
  baseDir: string | null;
  /** Where the page loads a resolved image address from. */
  imageUrl: (resolved: string) => string;
  /** Hidden markup stays in the text, out of sight only (assistive technology reads it). */
  accessible?: boolean;
  /** KaTeX when math is typeset and it has loaded; else math stays as written. */
  katex?: Typesetter | null;
}

const hidden = Decoration.replace({});
// The accessible form of hidden markup: its characters stay in the line, so
// the accessibility tree holds the document's text and the caret's offsets
// are the document's; the style sheet takes them out of sight.
const outOfSight = Decoration.mark({ class: 'ne-md-hidden' });
const marks = new Map<string, Decoration>();
const lineClasses = new Map<string, Decoration>();
const mark = (cls: string) => marks.get(cls) ?? (marks.set(cls, Decoration.mark({ class: cls })), marks.get(cls)!);
const lineClass = (cls: string) =>
  lineClasses.get(cls) ?? (lineClasses.set(cls, Decoration.line({ class: cls })), lineClasses.get(cls)!);

export function buildDecorations(
  state: EditorState,
  visibleRanges: readonly { from: number; to: number }[],
  context: LiveContext,
): DecorationSet {
  const doc = state.doc;
  if (doc.length > LIVE_PREVIEW_LIMIT) return Decoration.none;
  const frontMatter = findFrontMatter(doc);
  const touched = cursorLines(state);
  const selection = state.selection.ranges;
  const tree = syntaxTree(state);

  const out: Range<Decoration>[] = [];
  // A node across two visible ranges is entered by both walks; each
  // decoration is given once.
  const given = new Set<string>();
  const add = (key: string, range: Range<Decoration>): void => {
    if (given.has(key)) return;
    given.add(key);
    out.push(range);
  };
  const lineNo = (pos: number) => doc.lineAt(pos).number;
  const isTouched = (from: number, to: number): boolean => {
    const first = lineNo(from);
    const last = lineNo(to);
    return touched.some(([a, b]) => a <= last && b >= first);
  };
  const overlapsSelection = (from: number, to: number) => selection.some((r) => r.from < to && r.to > from);
  // The editor refuses replacements across line breaks from a plugin; such
  // markup stays as it is written.
  const sameLine = (from: number, to: number) => from === to || !doc.sliceString(from, to).includes('\n');
  // Formulas take their whole span; markup inside one stays in it.
  const maths: MathSpan[] = context.katex ? inlineMathSpans(state, visibleRanges, context.katex, isTouched) : [];
  const inMath = (from: number, to: number) => maths.some((m) => m.from < to && m.to > from);
  const hide = (from: number, to: number): void => {
    if (from < to && sameLine(from, to) && !inMath(from, to))
      add(`h${from}:${to}`, (context.accessible ? outOfSight : hidden).range(from, to));
  };
  // A widget in place of source text (a picture, a rule, a task's box). In
  // the accessible form the source stays as it is written: a widget's own
  // nodes would shift the caret offsets assistive technology reports.
  const replaceWith = (key: string, widget: WidgetType, from: number, to: number): void => {
    if (!context.accessible) add(key, Decoration.replace({ widget }).range(from, to));
  };
  const markRange = (cls: string, from: number, to: number): void => {
    if (from < to) add(`m${cls}:${from}:${to}`, mark(cls).range(from, to));
  };

  if (frontMatter) markRange('ne-md-frontmatter', frontMatter.from, frontMatter.to);

  for (const { from: visFrom, to: visTo } of visibleRanges) {
    // Line classes only for the lines in view: a long quote or code block
    // costs what is shown of it.
    const classLines = (cls: string, from: number, to: number): void => {
      const start = doc.lineAt(Math.max(from, visFrom));
      const end = Math.min(to, visTo);
      for (let pos = start.from; pos <= end;) {
        const line = doc.lineAt(pos);
        add(`l${cls}:${line.from}`, lineClass(cls).range(line.from));
        pos = line.to + 1;
      }
    };

    tree.iterate({
      from: visFrom,
      to: visTo,
      enter: (ref: SyntaxNodeRef): boolean | void => {
        const name = ref.name;
        if (frontMatter && name !== 'Document' && ref.from < frontMatter.to && ref.to <= frontMatter.to) return false;

        const inline = inlineMarkupRules[name];
        if (inline) {
          if (!isTouched(ref.from, ref.to)) {
            for (let c = ref.node.firstChild; c; c = c.nextSibling) if (c.name === inline.marker) hide(c.from, c.to);
          }
          markRange(inline.cls, ref.from, ref.to);
          return;
        }

        const heading = headingClasses[name];
        if (heading) {
          markRange(heading, ref.from, ref.to);
          const marker = ref.node.getChild('HeaderMark');
          if (marker && !isTouched(ref.from, ref.to)) {
            const atx = name.startsWith('ATX');
            const end = atx && doc.sliceString(marker.to, marker.to + 1) === ' ' ? marker.to + 1 : marker.to;
            hide(marker.from, end);
          }
          return;
        }

        switch (name) {
          case 'Link':
            return decorateLink(ref.node);
          case 'Image':
            decorateImage(ref.node);
            return false;
          case 'TaskMarker': {
            const text = doc.sliceString(ref.from, ref.to);
            const widget = new TaskCheckboxWidget(text === '[x]' || text === '[X]', ref.from);
            replaceWith(`t${ref.from}`, widget, ref.from, ref.to);
            return false;
          }
          case 'HorizontalRule':
            if (!overlapsSelection(ref.from, ref.to) && sameLine(ref.from, ref.to)) {
              replaceWith(`r${ref.from}`, new RuleWidget(), ref.from, ref.to);
            }
            return false;
          case 'Blockquote':
            classLines('ne-md-quote', ref.from, Math.max(ref.from, ref.to - 1));
            return;
          case 'FencedCode':
            decorateFence(ref.node, classLines);
            return false;
          case 'TableDelimiter':
            markRange('ne-md-table-delim', ref.from, ref.to);
            return;
          case 'Table':
            // Drawn rows stand in for the source; while assistive technology
            // reads, the table stays as written.
            if (
              !context.accessible &&
              !isTouched(ref.from, ref.to) &&
              tableDecorations(doc, ref.node, { from: visFrom, to: visTo }, add, context.katex ?? null)
            ) {
              return false;
            }
            return;
          case 'Paragraph':
            if (context.katex && blockMathDecorations(doc, ref.node, context.katex, isTouched, add)) return false;
            return;
        }
        return;
      },
    });
  }

  function decorateLink(node: SyntaxNode): boolean | void {
    if (node.getChild('Image')) return false;
    const url = node.getChild('URL');
    if (!url || !isShownLink(parsedDestination(doc.sliceString(url.from, url.to)))) return false;
    const brackets = node.getChildren('LinkMark');
    const open = brackets[0];
    const close = brackets[1];
    if (!open || !close) return false;
    markRange('ne-md-link', open.to, close.from);
    if (!isTouched(node.from, node.to)) hide(close.to, node.to);
    return;
  }

  function decorateImage(node: SyntaxNode): void {
    const url = node.getChild('URL');
    if (!url) return;
    const written = doc.sliceString(url.from, url.to);
    const address = pictureAddress(parsedDestination(written), context.baseDir);
    if (address.kind === 'refused' || overlapsSelection(node.from, node.to)) return;
    if (!sameLine(node.from, node.to)) return;
    const brackets = node.getChildren('LinkMark');
    const alt = brackets[0] && brackets[1] ? doc.sliceString(brackets[0].to, brackets[1].from) : '';
    const resolved = address.kind === 'no-folder' ? null : address.url;
    const widget = resolved
      ? new ImageWidget(resolved, alt, context.imageUrl(resolved), written.trim())
      : new ImagePlaceholderWidget(written.trim(), alt);
    replaceWith(`i${node.from}`, widget, node.from, node.to);
  }

  function decorateFence(node: SyntaxNode, classLines: (cls: string, from: number, to: number) => void): void {
    const fences = node.getChildren('CodeMark');
    const opening = fences[0];
    const closing = fences.length >= 2 ? fences[fences.length - 1] : undefined;
    if (opening && !isTouched(opening.from, opening.from)) {
      const info = node.getChild('CodeInfo');
      hide(opening.from, info ? info.to : opening.to);
    }
    if (closing && !isTouched(closing.from, closing.from)) hide(closing.from, closing.to);
    classLines('ne-md-code-block', node.from, node.to);
  }

  for (const m of maths) add(`x${m.from}`, m.decoration);
  return Decoration.set(out, true);
}
