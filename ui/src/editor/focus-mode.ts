// Focus mode: every line but those of the caret's paragraph is dimmed, or,
// keeping the sentence, also the rest of the paragraph around the caret's
// sentence. Only the lines in view are decorated.

import { RangeSetBuilder, type EditorState, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';

export type FocusUnit = 'paragraph' | 'sentence';

// A paragraph is looked for this far around the caret; a text without a
// blank line for longer is taken as a paragraph of that size.
const MAX_LINES = 400;
// A sentence is looked for in this much of the paragraph on either side.
const MAX_SENTENCE = 4000;

const dimLine = Decoration.line({ class: 'ne-focus-dim' });
const dimText = Decoration.mark({ class: 'ne-focus-dim' });

/** The caret's paragraph: the run of lines that are not blank around it. */
export function paragraphAt(state: EditorState, pos: number): { from: number; to: number } {
  const doc = state.doc;
  const here = doc.lineAt(pos);
  if (here.text.trim() === '') return { from: here.from, to: here.to };
  let first = here.number;
  while (first > 1 && here.number - first < MAX_LINES && doc.line(first - 1).text.trim() !== '') first--;
  let last = here.number;
  while (last < doc.lines && last - here.number < MAX_LINES && doc.line(last + 1).text.trim() !== '') last++;
  return { from: doc.line(first).from, to: doc.line(last).to };
}

// A sentence ends at ., ! or ? with closing quotes and brackets, before
// white space or the paragraph's end; at the full-width 。！？ with no space after.
const SENTENCE_END =
  /[.!?\u2026]+["'\u201d\u2019)\]]*(?:\s+|$)|[\u3002\uff01\uff1f]+[\u300d\u300f\u201d\u2019\uff09]*\s*/gu;

/** The caret's sentence within its paragraph. */
export function sentenceAt(state: EditorState, pos: number): { from: number; to: number } {
  const paragraph = paragraphAt(state, pos);
  const from = Math.max(paragraph.from, pos - MAX_SENTENCE);
  const to = Math.min(paragraph.to, pos + MAX_SENTENCE);
  const text = state.sliceDoc(from, to);
  let start = 0;
  for (const match of text.matchAll(SENTENCE_END)) {
    const end = match.index + match[0].length;
    // The caret right after a sentence's full stop still belongs to it.
    if (from + match.index + match[0].trimEnd().length >= pos) return { from: from + start, to: from + end };
    start = end;
  }
  return { from: from + start, to };
}

function decorate(view: EditorView, unit: FocusUnit): DecorationSet {
  const { state } = view;
  const head = state.selection.main.head;
  const paragraph = paragraphAt(state, head);
  const bright = unit === 'sentence' ? sentenceAt(state, head) : paragraph;
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = state.doc.lineAt(pos);
      if (line.to < paragraph.from || line.from > paragraph.to) {
        builder.add(line.from, line.from, dimLine);
      } else {
        // Inside the paragraph: the text before and after the sentence.
        const start = Math.max(line.from, paragraph.from);
        const end = Math.min(line.to, paragraph.to);
        if (bright.from > start) builder.add(start, Math.min(end, bright.from), dimText);
        if (bright.to < end) builder.add(Math.max(start, bright.to), end, dimText);
      }
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

export function focusMode(unit: FocusUnit): Extension {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = decorate(view, unit);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.selectionSet || update.viewportChanged) {
          this.decorations = decorate(update.view, unit);
        }
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}
