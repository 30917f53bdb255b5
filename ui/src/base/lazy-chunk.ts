// The one policy of every lazily loaded chunk of the page (the reading
// view's libraries, the Markdown set-up, each language): loaded once and
// shared, and a failed load is forgotten, so that the next use asks again;
// a failure is often passing, and nothing else would ever bring it back.

/**
 * A loader that loads once and shares the result (the same promise on every
 * call while it loads or once it has loaded), and tries again on the next
 * call after a failure. With a fallback, a failed load resolves to it
 * instead of rejecting.
 */
export function lazyChunk<T>(load: () => Promise<T>): () => Promise<T>;
export function lazyChunk<T, F>(load: () => Promise<T>, fallback: F): () => Promise<T | F>;
export function lazyChunk<T, F>(load: () => Promise<T>, ...fallback: [F?]): () => Promise<T | F> {
  let pending: Promise<T | F> | null = null;
  return () => {
    if (!pending) {
      let started: Promise<T>;
      try {
        started = load();
      } catch (err) {
        started = Promise.reject(err as Error);
      }
      pending = started.then(
        (value) => value,
        (err: unknown) => {
          pending = null;
          if (fallback.length > 0) return fallback[0] as F;
          throw err;
        },
      );
    }
    return pending;
  };
}
