import { describe, expect, it } from 'vitest';
import { lineChanges } from '../../src/editor/line-diff';

function apply(text: string, changes: ReturnType<typeof lineChanges>): string {
  let out = '';
  let at = 0;
  for (const c of changes) {
    expect(c.from).toBeGreaterThanOrEqual(at);
    out += text.slice(at, c.from) + c.insert;
    at = c.to;
  }
  return out + text.slice(at);
}

const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}\n`).join('');

describe('lineChanges', () => {
  it.each([
    ['equal texts', 'a\nb\n', 'a\nb\n', 0],
    ['one line changed', 'a\nb\nc\n', 'a\nB\nc\n', 1],
    [
      'a line added above and another changed far below',
      lines(40),
      'first\n' + lines(40).replace('line 30\n', 'line thirty\n'),
      2,
    ],
    ['lines removed', lines(10), lines(10).replace('line 2\n', '').replace('line 9\n', ''), 2],
    ['no final line break', 'a\nb', 'a\nb\nc', 1],
    ['from empty', '', 'x\ny\n', 1],
    ['to empty', 'x\ny\n', '', 1],
    ['every line different', 'a\nb\n', 'c\nd\ne\n', 1],
  ])('%s', (_name, before, after, count) => {
    const changes = lineChanges(before, after);
    expect(apply(before, changes)).toBe(after);
    expect(changes).toHaveLength(count);
  });

  it('leaves a line untouched between two changes, so a cursor on it is not moved', () => {
    const changes = lineChanges(lines(40), 'first\n' + lines(40).replace('line 30\n', 'line thirty\n'));
    // The cursor on line 3 lies between the changes, in neither.
    const cursor = 'line 1\nline 2\nli'.length;
    expect(changes.every((c) => cursor < c.from || cursor > c.to)).toBe(true);
  });

  it('a text rewritten past the bound becomes one change that still gives the new text', () => {
    const before = Array.from({ length: 3000 }, (_, i) => `a${i}\n`).join('');
    const after = Array.from({ length: 3000 }, (_, i) => `b${i}\n`).join('');
    const changes = lineChanges(before, after);
    expect(changes).toHaveLength(1);
    expect(apply(before, changes)).toBe(after);
  });
});
