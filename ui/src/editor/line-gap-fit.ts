// CodeMirror draws only the part of a very long wrapped line near the view;
// empty blocks stand for the rest, sized from an estimate of the line's rows.
// Its height map (and with it the gutter) keeps that line at the height
// estimated from its whole length and never takes the measured one, while
// the page lays the line out as the blocks' estimates plus the real height of
// the part drawn. The two disagree by rows (on a 5 MB line, seven), and every
// line number after such a line stood that far from its line. So a block the
// reader is not looking at is resized until the line on the page is exactly
// as tall as the height map says; a block above the view moves what is in
// view, so the scroll position moves with it and nothing on screen jumps.

import { ViewPlugin, type EditorView, type ViewUpdate } from '@codemirror/view';

/** Lines shorter than this are drawn whole (the editor's own threshold is twice its 10 000-character margin). */
const LONG_LINE = 20000;

interface Fit {
  gap: HTMLElement;
  height: number;
  scroll: number;
}

function gapBlocks(line: HTMLElement): HTMLElement[] {
  return [...line.children].filter(
    (c): c is HTMLElement => c instanceof HTMLElement && c.tagName === 'DIV' && !!c.style.height,
  );
}

function readFits(view: EditorView): Fit[] {
  const fits: Fit[] = [];
  const scale = view.scaleY || 1;
  const visible = view.scrollDOM.getBoundingClientRect();
  for (const block of view.viewportLineBlocks) {
    if (block.length < LONG_LINE) continue;
    const at = view.domAtPos(block.from).node;
    const line = (at instanceof HTMLElement ? at : at.parentElement)?.closest<HTMLElement>('.cm-line');
    if (!line) continue;
    const gaps = gapBlocks(line);
    if (gaps.length === 0) continue;
    const drawn = line.getBoundingClientRect().height / scale;
    const delta = block.height - drawn;
    if (Math.abs(delta) < 0.5) continue;
    // The last block that lies wholly below the view, else the first above it.
    const below = gaps.filter((g) => g.getBoundingClientRect().top >= visible.bottom).pop();
    const gap = below ?? gaps[0];
    const height = gap.getBoundingClientRect().height / scale + delta;
    if (height < 0) continue;
    fits.push({ gap, height, scroll: below ? 0 : delta * scale });
  }
  return fits;
}

export const lineGapFit = ViewPlugin.fromClass(
  class {
    constructor(view: EditorView) {
      this.request(view);
    }
    update(update: ViewUpdate) {
      if (update.geometryChanged || update.viewportChanged || update.docChanged) this.request(update.view);
    }
    request(view: EditorView) {
      view.requestMeasure({
        key: this,
        read: readFits,
        write(fits, v) {
          for (const fit of fits) {
            fit.gap.style.height = `${fit.height}px`;
            if (fit.scroll) v.scrollDOM.scrollTop += fit.scroll;
          }
        },
      });
    }
  },
);
