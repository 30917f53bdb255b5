// Each line in its own text's direction: an Arabic line runs right to left
// in an English window and a line of code left to right in an Arabic one.
// The text runs left to right unless a line holds right-to-left letters;
// such a line settles its direction from its first strong letter
// (dir="auto"). CodeMirror reads each line's direction back for the caret's
// moves only once such a line has been on screen: that reading asks the
// browser for the line's style at every move, which stalls long lines of a
// document that has no right-to-left text at all.
import { Compartment, type Extension, RangeSetBuilder } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** Hebrew, Arabic, Syriac, Thaana, N'Ko and the presentation forms. */
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/;

const auto = Decoration.line({ attributes: { dir: 'auto' } });
const perLine = new Compartment();

/** The visible lines that hold right-to-left letters, each in its own direction. */
function visibleLines(view: EditorView): { set: DecorationSet; any: boolean } {
  const builder = new RangeSetBuilder<Decoration>();
  let any = false;
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = view.state.doc.lineAt(pos);
      if (RIGHT_TO_LEFT.test(line.text)) {
        builder.add(line.from, line.from, auto);
        any = true;
      }
      pos = line.to + 1;
    }
  }
  return { set: builder.finish(), any };
}

// Only what is on screen is looked at: the per-line reading is turned on the
// first time a right-to-left line comes into view, and stays on.
const lineDirections = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    readsPerLine = false;
    constructor(view: EditorView) {
      this.decorations = this.look(view);
    }
    update(update: ViewUpdate): void {
      if (update.docChanged || update.viewportChanged) this.decorations = this.look(update.view);
    }
    look(view: EditorView): DecorationSet {
      const { set, any } = visibleLines(view);
      if (any && !this.readsPerLine) {
        this.readsPerLine = true;
        readPerLine(view);
      }
      return set;
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

/** Turns on the per-line reading after the update under way (no dispatch may run inside one). */
function readPerLine(view: EditorView): void {
  queueMicrotask(() => {
    try {
      view.dispatch({ effects: perLine.reconfigure(EditorView.perLineTextDirection.of(true)) });
    } catch {
      // The editor was closed meanwhile: nothing to read.
    }
  });
}

export const lineDirection: Extension = [
  perLine.of([]),
  EditorView.contentAttributes.of({ dir: 'ltr' }),
  lineDirections,
];
