// Print layout around the page's own printing.

/**
 * The style sheet's print rules hold while the root carries data-printing.
 * The host sets it around its own print operations; this covers the page's
 * own printing (a browser's print, the fallback when the host cannot print).
 */
export function installPrintLayout(root: HTMLElement): void {
  window.addEventListener('beforeprint', () => {
    root.dataset.printing = 'true';
  });
  window.addEventListener('afterprint', () => {
    delete root.dataset.printing;
  });
}
