// Native dialogs take over the window at once: whatever the page changed
// just before (a menu closed, a view switched) must be painted first.

/** Resolves once the page has painted its current state, or soon when it is not painting. */
export function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, 200);
    if (typeof requestAnimationFrame !== 'function') return;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(fallback);
        resolve();
      }),
    );
  });
}
