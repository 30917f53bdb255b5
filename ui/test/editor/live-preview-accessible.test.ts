/// <reference types="node" />
// Live while assistive technology reads: every row of the walk table keeps
// all of its characters (nothing replaced), and where Live draws no widget
// the markup it would hide is the markup it now keeps out of sight.
import { describe, expect, it } from 'vitest';
import { rowDecorations, walkRows } from '../support/live-walk';

type Row = [name: string, marked: string, ...rest: unknown[]];

const walk = walkRows<Row>();

function ranges(marked: string, accessible: boolean) {
  const { state, set } = rowDecorations(marked, { accessible });
  const hidden: string[] = [];
  const widgets: string[] = [];
  const outOfSight: string[] = [];
  set.between(0, state.doc.length, (from, to, deco) => {
    const options = deco.spec as { class?: string; widget?: unknown };
    if (from === to && options.class) return; // a line's class
    if (deco.point && !options.widget) hidden.push(`${from}-${to}`);
    else if (deco.point) widgets.push(`${from}-${to}`);
    else if (options.class === 'ne-md-hidden') outOfSight.push(`${from}-${to}`);
  });
  return { hidden, widgets, outOfSight };
}

describe('Live for assistive technology', () => {
  it.each(walk.map((row) => [row[0], row[1]] as const))('%s: no character leaves the text', (_name, marked) => {
    const plain = ranges(marked, false);
    const accessible = ranges(marked, true);
    expect(accessible.hidden).toEqual([]);
    expect(accessible.widgets).toEqual([]);
    // Where Live draws nothing in the source's place, the markup it hides is what goes out of sight.
    if (plain.widgets.length === 0) expect(accessible.outOfSight).toEqual(plain.hidden);
  });

  it('the table has markup to hide and rows drawn without widgets', () => {
    const rows = walk.map((row) => ranges(row[1], false));
    expect(rows.some((r) => r.hidden.length > 0 && r.widgets.length === 0)).toBe(true);
  });
});
