// The outline beside the article: the document's headings, nested by level,
// in a column at the reading view's side (none for a document without any). A click brings the heading to the
// top; the heading of the section at the top of the article is marked as
// the reader scrolls. It is there only while the article is (the scroller
// not hidden) and the reader wants it; the narrow and phone layouts hide it
// in the style sheet.

import { strings } from '../base/strings';

export interface OutlineHeading {
  title: string;
  /** 0 for the outermost. */
  depth: number;
  /** 1-based source line of the heading. */
  line: number;
}

export interface OutlinePanelOptions {
  /** The article's scroll container; the panel goes beside it, in its parent. */
  scroller: HTMLElement;
  /** The headings of the document the article shows. */
  headings(): readonly OutlineHeading[];
  /** The source line at the article's top, or null while none is shown. */
  lineAtTop(): number | null;
  /** Brings a heading's line to the top. */
  pick(line: number): void;
}

export interface OutlinePanel {
  /** Wanted by the reader or not (the preference). */
  setWanted(on: boolean): void;
  /** The headings again (another document, a new render). */
  refresh(): void;
  element: HTMLElement;
}

/** Index of the section a line is in: the last heading at or above it; -1 above the first. */
export function sectionAt(headings: readonly OutlineHeading[], line: number): number {
  let found = -1;
  for (let i = 0; i < headings.length && headings[i].line <= line; i++) found = i;
  return found;
}

export function createOutlinePanel(options: OutlinePanelOptions): OutlinePanel {
  const { scroller } = options;
  const doc = scroller.ownerDocument;
  const area = scroller.parentElement;
  const nav = doc.createElement('nav');
  nav.className = 'ne-read-outline';
  nav.setAttribute('aria-label', strings.read.outlineLabel);
  nav.hidden = true;
  const list = doc.createElement('ol');
  nav.appendChild(list);
  scroller.before(nav);

  let wanted = false;
  let items: readonly OutlineHeading[] = [];
  let buttons: HTMLButtonElement[] = [];
  let currentIndex = -2;
  let signature = '';

  function build(): void {
    items = options.headings();
    const next = items.map((h) => `${h.depth}:${h.line}:${h.title}`).join('\n');
    if (next === signature) return;
    signature = next;
    currentIndex = -2;
    buttons = items.map((heading) => {
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'ne-read-outline-item';
      button.style.setProperty('--ne-outline-depth', String(heading.depth));
      button.textContent = heading.title || '\u2014';
      button.title = heading.title;
      // The pointer press leaves the focus where it is (the article keeps the keys).
      button.addEventListener('mousedown', (event) => event.preventDefault());
      button.addEventListener('click', () => {
        options.pick(heading.line);
        follow();
      });
      return button;
    });
    list.replaceChildren(
      ...buttons.map((button) => {
        const li = doc.createElement('li');
        li.appendChild(button);
        return li;
      }),
    );
  }

  function follow(): void {
    if (nav.hidden) return;
    const top = options.lineAtTop();
    const index = top === null ? -1 : sectionAt(items, top);
    if (index === currentIndex) return;
    buttons[currentIndex]?.removeAttribute('aria-current');
    currentIndex = index;
    const button = buttons[index];
    if (!button) return;
    button.setAttribute('aria-current', 'location');
    // Keeps the marked heading in sight in a long outline, without moving the page.
    const box = nav.getBoundingClientRect();
    const at = button.getBoundingClientRect();
    if (at.top < box.top) nav.scrollTop -= box.top - at.top;
    else if (at.bottom > box.bottom) nav.scrollTop += at.bottom - box.bottom;
  }

  function update(): void {
    if (wanted && !scroller.hidden) build();
    // A document without headings has no outline to show.
    const show = wanted && !scroller.hidden && items.length > 0;
    nav.hidden = !show;
    if (area) {
      if (show) area.dataset.readOutline = 'true';
      else delete area.dataset.readOutline;
    }
    if (show) follow();
  }

  let pending = false;
  scroller.addEventListener(
    'scroll',
    () => {
      if (pending) return;
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        follow();
      });
    },
    { passive: true },
  );
  // Read comes and goes by the scroller's hidden flag.
  new MutationObserver(update).observe(scroller, { attributes: true, attributeFilter: ['hidden'] });

  return {
    element: nav,
    setWanted(on) {
      wanted = on;
      update();
    },
    refresh: update,
  };
}
