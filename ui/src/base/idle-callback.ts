// WebKitGTK has no requestIdleCallback. Without one, CodeMirror parses the
// rest of a long document in slices of up to 100 ms, and a key pressed
// during one waits for it; given an idle deadline, it keeps to its shortest
// slices. This stand-in offers one frame's worth of idle time after the
// tasks already queued. It must be in place before CodeMirror's modules
// are evaluated, which look for it once.

/** The idle time a callback is told it has. */
export const IDLE_MS = 8;

interface IdleTarget {
  requestIdleCallback?: unknown;
  cancelIdleCallback?: unknown;
}

export function installIdleCallback(target: IdleTarget = globalThis): void {
  if (typeof target.requestIdleCallback === 'function') return;
  const timers = new Map<number, ReturnType<typeof setTimeout>>();
  let next = 1;
  target.requestIdleCallback = (callback: IdleRequestCallback): number => {
    const id = next++;
    timers.set(
      id,
      setTimeout(() => {
        timers.delete(id);
        const end = performance.now() + IDLE_MS;
        callback({ didTimeout: false, timeRemaining: () => Math.max(0, end - performance.now()) });
      }, 0),
    );
    return id;
  };
  target.cancelIdleCallback = (id: number): void => {
    clearTimeout(timers.get(id));
    timers.delete(id);
  };
}

installIdleCallback();
