// Syntax highlighting of the lines in view, as the editor library's own
// highlighter does it, except that a Markdown tree parsed by sections is
// walked from the sections in view: the library's walk goes along every
// top-level block before them, which in a long document costs more than
// the keystroke that asked for it.

import { Facet, Prec, RangeSetBuilder, type EditorState, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { syntaxTree, type HighlightStyle } from '@codemirror/language';
import { highlightTree } from '@lezer/highlight';
import type { Tree } from '@lezer/common';
import { forEachSection } from './markdown-sections';

interface ThemedStyle {
  style: HighlightStyle;
  themeType: 'light' | 'dark';
}

const styleFacet = Facet.define<ThemedStyle, ThemedStyle | null>({
  combine: (values) => (values.length ? values[values.length - 1]! : null),
});

/** The style in force: a light or dark style applies under a theme of its kind only. */
function activeStyle(state: EditorState): HighlightStyle | null {
  const themed = state.facet(styleFacet);
  if (!themed || state.facet(EditorView.darkTheme) !== (themed.themeType === 'dark')) return null;
  return themed.style;
}

const marks: Record<string, Decoration> = Object.create(null) as Record<string, Decoration>;
const mark = (cls: string) => (marks[cls] ??= Decoration.mark({ class: cls }));

function build(view: EditorView, tree: Tree, style: HighlightStyle | null): DecorationSet {
  if (!style || !tree.length) return Decoration.none;
  const builder = new RangeSetBuilder<Decoration>();
  const highlighters = style.scope && !style.scope(tree.type) ? [] : [style];
  for (const { from, to } of view.visibleRanges) {
    const sectioned = forEachSection(tree, from, to, (section, start) => {
      highlightTree(
        section,
        highlighters,
        (a, b, cls) => builder.add(a + start, b + start, mark(cls)),
        from - start,
        to - start,
      );
    });
    if (!sectioned) highlightTree(tree, style, (a, b, cls) => builder.add(a, b, mark(cls)), from, to);
  }
  return builder.finish();
}

const highlighter = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    tree: Tree;
    decoratedTo: number;

    constructor(view: EditorView) {
      this.tree = syntaxTree(view.state);
      this.decorations = build(view, this.tree, activeStyle(view.state));
      this.decoratedTo = view.viewport.to;
    }

    update(update: ViewUpdate): void {
      const tree = syntaxTree(update.state);
      const style = activeStyle(update.state);
      const styleChange = style !== activeStyle(update.startState);
      const { viewport } = update.view;
      const decoratedTo = update.changes.mapPos(this.decoratedTo, 1);
      // While the parse has not reached the viewport's end, what was
      // highlighted stays in place rather than flickering away.
      if (tree.length < viewport.to && !styleChange && tree.type === this.tree.type && decoratedTo >= viewport.to) {
        this.decorations = this.decorations.map(update.changes);
        this.decoratedTo = decoratedTo;
      } else if (tree !== this.tree || update.viewportChanged || styleChange) {
        this.tree = tree;
        this.decorations = build(update.view, tree, style);
        this.decoratedTo = viewport.to;
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** Highlighting in `style` (made for a light or a dark theme), with its class rules. */
export function highlighting(style: HighlightStyle, themeType: 'light' | 'dark'): Extension {
  const extensions: Extension[] = [Prec.high(highlighter), styleFacet.of({ style, themeType })];
  if (style.module) extensions.push(EditorView.styleModule.of(style.module));
  return extensions;
}
