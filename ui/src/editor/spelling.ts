// Spelling for prose: Markdown and plain text let the web view's own checker
// underline misspelled words; code documents do not. Inside a Markdown
// document, code spans, fenced and indented code and link targets are marked
// as not to be checked, over the visible part only (the rest is marked when
// it scrolls into view).

import type { Extension, Range } from '@codemirror/state';
import { syntaxTree } from '@codemirror/language';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { languageById } from './language-detection';
import { existingWordsChecked } from './spelling-walk';

/** Markdown and plain text (any document without a known code language). */
export function isProse(languageId: string): boolean {
  return languageId === 'markdown' || languageById(languageId) === null;
}

// Syntax nodes whose text is code or an address, not words.
const UNCHECKED = new Set(['InlineCode', 'FencedCode', 'CodeBlock', 'URL', 'Autolink', 'HTMLBlock', 'HTMLTag']);

const unchecked = Decoration.mark({ attributes: { spellcheck: 'false' } });

function uncheckedRanges(view: EditorView): DecorationSet {
  const marks: Range<Decoration>[] = [];
  const tree = syntaxTree(view.state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter(node) {
        if (!UNCHECKED.has(node.name)) return undefined;
        if (node.to > node.from) marks.push(unchecked.range(node.from, node.to));
        return false;
      },
    });
  }
  return Decoration.set(marks, true);
}

const codeLeftAlone = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = uncheckedRanges(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) {
        this.decorations = uncheckedRanges(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// The web view's context menu learns or ignores the selected word, and on
// this platform a right click only puts the caret in a word: the word under
// the pointer is selected first, as the menu is being built, unless the
// click lands in a selection already made.
const wordUnderRightClick = EditorView.domEventHandlers({
  contextmenu(event, view) {
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
    if (pos === null) return false;
    const { main } = view.state.selection;
    if (!main.empty && pos >= main.from && pos <= main.to) return false;
    const word = view.state.wordAt(pos);
    if (word) view.dispatch({ selection: { anchor: word.from, head: word.to } });
    return false;
  },
});

/** The spell check of one editor: on for prose when wanted, off otherwise (the editor's default). */
export function spellingExtension(wanted: boolean, languageId: string): Extension {
  if (!wanted || !isProse(languageId)) return [];
  return [
    EditorView.contentAttributes.of({ spellcheck: 'true' }),
    codeLeftAlone,
    wordUnderRightClick,
    existingWordsChecked,
  ];
}
