import { describe, expect, it } from 'vitest';
import { attachWheelZoom, WHEEL_STEP_PX } from '../../src/chrome/wheel-zoom';

function wheel(el: HTMLElement, deltaY: number, ctrlKey = true, deltaMode = 0): boolean {
  const event = new WheelEvent('wheel', { deltaY, ctrlKey, deltaMode, bubbles: true, cancelable: true });
  el.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('Ctrl with the wheel', () => {
  it('steps once per notch, gathers touchpad deltas, and leaves plain scrolling alone', () => {
    const el = document.createElement('div');
    const steps: number[] = [];
    attachWheelZoom({ element: el, onStep: (s) => steps.push(s) });

    expect(wheel(el, -WHEEL_STEP_PX)).toBe(true);
    expect(wheel(el, WHEEL_STEP_PX * 2)).toBe(true);
    expect(steps).toEqual([1, -1, -1]);

    steps.length = 0;
    for (let i = 0; i < 4; i++) wheel(el, -10);
    expect(steps).toEqual([]);
    wheel(el, -10);
    expect(steps).toEqual([1]);

    // A change of direction starts afresh; lines count as lines.
    steps.length = 0;
    wheel(el, -40);
    wheel(el, 3, true, 1);
    wheel(el, 3, true, 1);
    expect(steps).toEqual([-1]);

    steps.length = 0;
    expect(wheel(el, -WHEEL_STEP_PX, false)).toBe(false);
    expect(steps).toEqual([]);
  });
});
