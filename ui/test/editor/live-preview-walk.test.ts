/// <reference types="node" />
// The live preview's walk table (tests/e2e/fixtures/live/walk.json) against
// the decorations alone: the lines as they would show and the classes on
// their texts, read off the decoration set without a browser. The Chromium
// run of the same table checks what only layout and loading decide.
import { describe, expect, it } from 'vitest';
import type { Decoration } from '@codemirror/view';
import { rowDecorations, walkRows } from '../support/live-walk';
import {
  ImagePlaceholderWidget,
  ImageWidget,
  RuleWidget,
  TaskCheckboxWidget,
} from '../../src/editor/live-preview/widgets';
import katex from 'katex';
import { MathWidget, type Typesetter } from '../../src/editor/live-preview/math';
import { TableRowWidget } from '../../src/editor/live-preview/tables';

type Row = [name: string, marked: string, shown: string[], classes: Record<string, string[]>];

const walk = walkRows<Row>();

// Only a browser can fail to load a picture and fall back to its chip.
const browserOnly = new Set(['a picture that does not load shows its chip, or its written source']);

function widgetText(deco: Decoration): string {
  const widget: unknown = deco.spec.widget;
  if (widget instanceof TaskCheckboxWidget) return widget.checked ? '☑' : '☐';
  if (widget instanceof RuleWidget) return '―';
  if (widget instanceof ImageWidget) return '{img}';
  if (widget instanceof ImagePlaceholderWidget) return `{${widget.alt.trim() ? widget.alt : widget.source}}`;
  if (widget instanceof MathWidget) return widget.display ? `⟦${widget.tex}⟧` : `⟨${widget.tex}⟩`;
  if (widget instanceof TableRowWidget) {
    if (widget.kind === 'rule') return '┄';
    const cells = [...widget.toDOM().querySelectorAll('.ne-md-table-cell')].map((c) => c.textContent);
    return `[${cells.join('│')}]`;
  }
  return '';
}

/** The document in Live with the cursor at "‸": the lines as shown, and the classes over each range. */
function live(marked: string) {
  const { state, set } = rowDecorations(marked, { katex: katex as Typesetter });
  const text = state.doc.toString();
  const replaced: Array<{ from: number; to: number; text: string }> = [];
  const marks: Array<{ from: number; to: number; cls: string }> = [];
  const lineClasses = new Map<number, string[]>();
  set.between(0, state.doc.length, (from, to, deco) => {
    const options = deco.spec as { class?: string; widget?: unknown };
    // A line decoration is a point at the line's start with a class and no widget.
    if (from === to && options.class && !options.widget) {
      const line = state.doc.lineAt(from).number;
      lineClasses.set(line, [...(lineClasses.get(line) ?? []), ...options.class.split(/\s+/)]);
    } else if (deco.point) replaced.push({ from, to, text: widgetText(deco) });
    else if (options.class) marks.push({ from, to, cls: options.class });
  });
  const shown: string[] = [];
  for (let n = 1; n <= state.doc.lines; n++) {
    const line = state.doc.line(n);
    let out = '';
    let pos = line.from;
    for (const r of replaced.filter((r) => r.to >= line.from && r.from <= line.to).sort((a, b) => a.from - b.from)) {
      const from = Math.max(r.from, line.from);
      if (from > pos) out += state.doc.sliceString(pos, from);
      if (r.from >= line.from) out += r.text;
      pos = Math.max(pos, Math.min(r.to, line.to));
    }
    if (pos < line.to) out += state.doc.sliceString(pos, line.to);
    shown.push(out);
  }
  const classesOf = (piece: string): string[] => {
    const from = text.indexOf(piece);
    if (from < 0) return [];
    const found = new Set(lineClasses.get(state.doc.lineAt(from).number) ?? []);
    for (const m of marks) if (m.from <= from && m.to >= from + piece.length) found.add(m.cls);
    return [...found].filter((c) => c.startsWith('ne-md-')).sort();
  };
  return { shown, classesOf };
}

describe('the live preview walk, on the decorations alone', () => {
  it.each(walk.filter(([name]) => !browserOnly.has(name)))('%s', (_name, marked, shown, classMap) => {
    const result = live(marked);
    expect(result.shown).toEqual(shown);
    for (const [piece, want] of Object.entries(classMap)) expect(result.classesOf(piece), piece).toEqual(want);
  });
});
