import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { attachPinchZoom } from '../../src/editor/pinch';

type Point = [number, number];

function touch(target: HTMLElement, type: string, points: Point[]): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'touches', {
    value: points.map(([clientX, clientY]) => ({ clientX, clientY })),
  });
  target.dispatchEvent(event);
  return event;
}

let area: HTMLElement;
let inner: HTMLElement;
let size: number;
let reported: number[];
let enabled: boolean;
let detach: () => void;

beforeEach(() => {
  area = document.createElement('main');
  inner = document.createElement('div');
  area.append(inner);
  document.body.append(area);
  size = 16;
  reported = [];
  enabled = true;
  detach = attachPinchZoom({
    element: area,
    size: () => size,
    onSize: (next) => {
      reported.push(next);
      size = next;
    },
    enabled: () => enabled,
  });
});
afterEach(() => {
  detach();
  area.remove();
});

describe('attachPinchZoom', () => {
  // Touches start on the editor's content (a child of the area), as they do.
  it.each<{ name: string; start: Point[]; move: Point[]; sizes: number[]; prevented: boolean }>([
    {
      name: '100 → 150 px gives 24',
      start: [
        [0, 0],
        [60, 80],
      ],
      move: [
        [0, 0],
        [90, 120],
      ],
      sizes: [24],
      prevented: true,
    },
    {
      name: '100 → 50 px gives 8, clamped to 11',
      start: [
        [10, 10],
        [110, 10],
      ],
      move: [
        [10, 10],
        [60, 10],
      ],
      sizes: [11],
      prevented: true,
    },
    {
      name: '100 → 400 px is clamped to 24',
      start: [
        [0, 0],
        [0, 100],
      ],
      move: [
        [0, 0],
        [0, 400],
      ],
      sizes: [24],
      prevented: true,
    },
    {
      name: '100 → 103 px rounds back to 16: no call',
      start: [
        [0, 0],
        [100, 0],
      ],
      move: [
        [0, 0],
        [103, 0],
      ],
      sizes: [],
      prevented: true,
    },
    { name: 'one touch', start: [[0, 0]], move: [[0, 0]], sizes: [], prevented: false },
    {
      name: 'three touches',
      start: [
        [0, 0],
        [60, 80],
        [5, 5],
      ],
      move: [
        [0, 0],
        [90, 120],
        [5, 5],
      ],
      sizes: [],
      prevented: false,
    },
    {
      name: 'two touches on one point',
      start: [
        [7, 7],
        [7, 7],
      ],
      move: [
        [0, 0],
        [90, 120],
      ],
      sizes: [],
      prevented: false,
    },
  ])('$name', ({ start, move, sizes, prevented }) => {
    touch(inner, 'touchstart', start);
    const moved = touch(inner, 'touchmove', move);
    expect(reported).toEqual(sizes);
    // The page must neither scroll nor zoom under a pinch, and only under one.
    expect(moved.defaultPrevented).toBe(prevented);
  });

  it('a third finger ends the gesture, and the read view switches it off', () => {
    touch(inner, 'touchstart', [
      [0, 0],
      [60, 80],
    ]);
    touch(inner, 'touchmove', [
      [0, 0],
      [60, 80],
      [1, 1],
    ]);
    touch(inner, 'touchmove', [
      [0, 0],
      [90, 120],
    ]);
    expect(reported).toEqual([]);

    enabled = false;
    touch(inner, 'touchstart', [
      [0, 0],
      [60, 80],
    ]);
    touch(inner, 'touchmove', [
      [0, 0],
      [90, 120],
    ]);
    expect(reported).toEqual([]);
  });

  it('lifting a finger ends the gesture; detaching removes the listeners', () => {
    touch(inner, 'touchstart', [
      [0, 0],
      [60, 80],
    ]);
    touch(inner, 'touchend', [[0, 0]]);
    touch(inner, 'touchmove', [
      [0, 0],
      [90, 120],
    ]);
    expect(reported).toEqual([]);

    detach();
    touch(inner, 'touchstart', [
      [0, 0],
      [60, 80],
    ]);
    touch(inner, 'touchmove', [
      [0, 0],
      [90, 120],
    ]);
    expect(reported).toEqual([]);
  });
});
