// Two-finger pinch on the editor area changes the editor font size.
import { clampFontSize } from './font-size';

export interface PinchZoomOptions {
  element: HTMLElement;
  size: () => number;
  onSize: (size: number) => void;
  enabled: () => boolean;
}

/** The size a pinch gives: start size scaled by the distance ratio, rounded and clamped. */
export function pinchSize(startSize: number, startDistance: number, distance: number): number {
  if (!(startDistance > 0) || !Number.isFinite(distance)) return startSize;
  const size = Math.round((startSize * distance) / startDistance);
  return clampFontSize(size);
}

function touchDistance(touches: TouchList): number {
  const a = touches[0];
  const b = touches[1];
  return Math.hypot(b.clientX - a.clientX, b.clientY - a.clientY);
}

/** Attaches the gesture; the result detaches it. */
export function attachPinchZoom(options: PinchZoomOptions): () => void {
  const { element, size, onSize, enabled } = options;
  let gesture: { startSize: number; startDistance: number } | null = null;

  const onStart = (event: TouchEvent): void => {
    gesture = null;
    if (!enabled() || event.touches.length !== 2) return;
    const distance = touchDistance(event.touches);
    if (distance > 0) gesture = { startSize: size(), startDistance: distance };
  };
  const onMove = (event: TouchEvent): void => {
    if (!gesture) return;
    if (event.touches.length !== 2) {
      gesture = null;
      return;
    }
    const distance = touchDistance(event.touches);
    // Neither scroll nor zoom the page while the text is being resized.
    event.preventDefault();
    const next = pinchSize(gesture.startSize, gesture.startDistance, distance);
    if (next !== size()) onSize(next);
  };
  const onEnd = (event: TouchEvent): void => {
    if (event.touches.length < 2) gesture = null;
  };

  const passive = { capture: true, passive: true } as const;
  const active = { capture: true, passive: false } as const;
  element.addEventListener('touchstart', onStart, passive);
  element.addEventListener('touchmove', onMove, active);
  element.addEventListener('touchend', onEnd, passive);
  element.addEventListener('touchcancel', onEnd, passive);
  return () => {
    element.removeEventListener('touchstart', onStart, passive);
    element.removeEventListener('touchmove', onMove, active);
    element.removeEventListener('touchend', onEnd, passive);
    element.removeEventListener('touchcancel', onEnd, passive);
    gesture = null;
  };
}
