// The editor area's companions, built once at start-up: the reading view's
// scroller and the print listing beside the editors, and the status bar's
// read-only badge; and the lookup of the elements start-up cannot go without.
import { strings } from '../base/strings';

export function required<T extends Element>(root: ParentNode, selector: string, failure: string): T {
  const found = root.querySelector<T>(selector);
  if (!found) throw new Error(failure);
  return found;
}

/** The read scroller and the print listing beside the editors, and the read-only badge. */
export function buildEditorArea(root: HTMLElement, onInexactBadge: () => void) {
  const s = strings.app;
  const area = required<HTMLElement>(root, '.ne-editor-area', s.missingEditorArea);
  const readScroller = document.createElement('div');
  readScroller.className = 'ne-read-scroller';
  readScroller.tabIndex = -1;
  // Read as a document of its own, with the article's headings to move by.
  readScroller.setAttribute('role', 'document');
  readScroller.hidden = true;
  const listing = document.createElement('div');
  listing.className = 'ne-listing';
  listing.setAttribute('aria-hidden', 'true');
  listing.appendChild(document.createElement('pre'));
  area.append(readScroller, listing);

  const badge = document.createElement('span');
  badge.className = 'ne-status ne-readonly';
  badge.textContent = s.readOnlyBadge;
  badge.hidden = true;
  // Read-only because the text was not read exactly: the way out is a click away.
  badge.addEventListener('click', () => {
    if (badge.classList.contains('ne-readonly-inexact')) onInexactBadge();
  });
  const statusBar = root.querySelector<HTMLElement>('.ne-statusbar');
  if (!statusBar || !root.querySelector('.ne-mode')) throw new Error(s.missingStatusBar);
  statusBar.appendChild(badge);
  return { area, readScroller, listing, badge };
}
