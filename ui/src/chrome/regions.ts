// The window's regions for F6 and Shift+F6: every element marked with
// `data-region` (the tab strip, the editor area, the status bar, and any
// panel added later that carries the mark), in document order, skipping
// those not shown. Entering a region focuses its current item: the selected
// tab, the visible editor's text, or else its first focusable element.

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

function shown(node: HTMLElement): boolean {
  if (node.hidden || node.closest('[hidden], [aria-hidden="true"]')) return false;
  return node.getClientRects().length > 0;
}

/** The shown regions in document order. */
export function regionsOf(doc: Document): HTMLElement[] {
  return [...doc.querySelectorAll<HTMLElement>('[data-region]')].filter(shown);
}

/** What gets the focus when the region is entered, or null when nothing in it can take it. */
export function regionTarget(region: HTMLElement): HTMLElement | null {
  const preferred = [
    '[role="tab"][aria-selected="true"]',
    '.cm-editor:not([hidden]) .cm-content',
    '.ne-read-scroller:not([hidden])',
  ];
  for (const selector of preferred) {
    const found = region.querySelector<HTMLElement>(selector);
    if (found && shown(found)) return found;
  }
  return [...region.querySelectorAll<HTMLElement>(FOCUSABLE)].find(shown) ?? null;
}

/** Moves the focus to the next (`step` 1) or previous (-1) region that can take it. */
export function moveRegion(doc: Document, step: 1 | -1): void {
  const regions = regionsOf(doc).filter((region) => regionTarget(region) !== null);
  if (regions.length === 0) return;
  const active = doc.activeElement;
  const current = regions.findIndex((region) => active instanceof Node && region.contains(active));
  // Outside every region (the body, a closed sheet's leftover): F6 starts at
  // the first region, Shift+F6 at the last.
  const from = current < 0 ? (step === 1 ? -1 : regions.length) : current;
  const next = regions[(from + step + regions.length) % regions.length];
  regionTarget(next)?.focus();
}
