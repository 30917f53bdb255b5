// Ctrl with the mouse wheel changes the text size, one step per notch. A
// touchpad sends many small deltas instead of notches; they add up until they
// make a notch's worth.

/** Pixels of wheel travel that count as one step (a notch is about this much). */
export const WHEEL_STEP_PX = 50;
const LINE_PX = 16;

export interface WheelZoomOptions {
  element: HTMLElement;
  /** +1 to grow the text, -1 to shrink it. */
  onStep(step: 1 | -1): void;
}

export function attachWheelZoom({ element, onStep }: WheelZoomOptions): () => void {
  let pending = 0;
  const onWheel = (event: WheelEvent) => {
    if (!event.ctrlKey) {
      pending = 0;
      return;
    }
    // The text, not the page, grows; nothing scrolls meanwhile.
    event.preventDefault();
    const scale = event.deltaMode === 1 ? LINE_PX : event.deltaMode === 2 ? WHEEL_STEP_PX : 1;
    const delta = event.deltaY * scale;
    if (delta === 0) return;
    // Turning back drops what was gathered the other way.
    if (Math.sign(delta) !== Math.sign(pending)) pending = 0;
    pending += delta;
    while (Math.abs(pending) >= WHEEL_STEP_PX) {
      // Wheel away from the user (negative delta) grows the text.
      onStep(pending < 0 ? 1 : -1);
      pending -= Math.sign(pending) * WHEEL_STEP_PX;
    }
  };
  element.addEventListener('wheel', onWheel, { passive: false });
  return () => element.removeEventListener('wheel', onWheel);
}
