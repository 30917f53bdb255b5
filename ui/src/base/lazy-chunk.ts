// The one policy of every lazily loaded chunk of the page (the reading
// view's libraries, the Markdown set-up, each language): loaded once and
// shared, and a failed load is forgotten, so that the next use asks again;
// a failure is often passing, and nothing else would ever bring it back.

/** A loader that loads once and shares the result, and tries again on the next call after a failure. */
export function lazyChunk<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    if (!pending) {
      try {
        pending = load();
      } catch (err) {
        pending = Promise.reject(err as Error);
      }
      pending.catch(() => {
        pending = null;
      });
    }
    return pending;
  };
}
