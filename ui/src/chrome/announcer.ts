// What a screen reader is told without the focus moving: two live regions,
// present and empty from the start (a region that appears together with its
// text is not reliably read), one polite and one assertive. They are
// visually hidden, never hidden from the accessibility tree.

export type Politeness = 'polite' | 'assertive';

const regions = new Map<Politeness, HTMLElement>();

function region(doc: Document, politeness: Politeness): HTMLElement {
  let node = regions.get(politeness);
  if (!node || !node.isConnected || node.ownerDocument !== doc) {
    node = doc.createElement('div');
    node.className = 'ne-announcer ne-visually-hidden';
    node.setAttribute('aria-live', politeness);
    node.setAttribute('aria-atomic', 'true');
    if (politeness === 'assertive') node.setAttribute('role', 'alert');
    else node.setAttribute('role', 'status');
    node.dataset.politeness = politeness;
    doc.body.appendChild(node);
    regions.set(politeness, node);
  }
  return node;
}

/** Makes both regions, so that the first announcement is heard. */
export function installAnnouncer(doc: Document = document): void {
  region(doc, 'polite');
  region(doc, 'assertive');
}

/** Says `text`; the same text said again is said again. */
export function announce(text: string, politeness: Politeness = 'polite', doc: Document = document): void {
  if (!text) return;
  const node = region(doc, politeness);
  // Emptied first and filled a moment later, so a repeated text is a change.
  node.textContent = '';
  setTimeout(() => {
    node.textContent = text;
  }, 50);
}
