// Each line in its own text's direction: an Arabic line runs right to left
// in an English window and a line of code left to right in an Arabic one.
// The text runs left to right unless a line holds right-to-left letters;
// such a line settles its direction from its first strong letter
// (dir="auto"). CodeMirror reads each line's direction back for the caret's
// moves only once the document holds such a letter: that reading asks the
// browser for the line's style at every move, which stalls long lines of a
// document that has no right-to-left text at all.
import { Compartment, type Extension, RangeSetBuilder, type Text } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** Hebrew, Arabic, Syriac, Thaana, N'Ko and the presentation forms. */
const RIGHT_TO_LEFT = /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]/;

const auto = Decoration.line({ attributes: { dir: 'auto' } });
const perLine = new Compartment();

function holdsRightToLeft(doc: Text): boolean {
  for (const it = doc.iter(); !it.next().done;) if (RIGHT_TO_LEFT.test(it.value)) return true;
  return false;
}

function visibleLines(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = view.state.doc.lineAt(pos);
      if (RIGHT_TO_LEFT.test(line.text)) builder.add(line.from, line.from, auto);
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

const lineDirections = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    rightToLeft: boolean;
    constructor(view: EditorView) {
      this.rightToLeft = holdsRightToLeft(view.state.doc);
      this.decorations = this.rightToLeft ? visibleLines(view) : Decoration.none;
      if (this.rightToLeft) readPerLine(view);
    }
    update(update: ViewUpdate): void {
      if (!this.rightToLeft && update.docChanged) {
        update.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
          if (!this.rightToLeft && RIGHT_TO_LEFT.test(update.state.sliceDoc(fromB, toB))) this.rightToLeft = true;
        });
        if (this.rightToLeft) readPerLine(update.view);
      }
      if (this.rightToLeft && (update.docChanged || update.viewportChanged))
        this.decorations = visibleLines(update.view);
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
