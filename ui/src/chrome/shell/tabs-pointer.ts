// What the pointer does on the tab strip besides clicks: a tab dragged along
// the strip goes to the place it is dropped at, a middle click closes a tab,
// and the wheel scrolls the strip sideways.

/** Pixels the pointer travels before a press on a tab becomes a drag. */
const DRAG_START_PX = 5;
/** A wheel step given in lines rather than pixels, as one line of tabs' text. */
const LINE_PX = 16;

export interface TabPointerActions {
  /** Moves the document's tab to `index` in the tab order. */
  move(id: string, index: number): void;
  close(id: string): void;
}

interface Drag {
  node: HTMLElement;
  id: string;
  pointerId: number;
  startX: number;
  startScroll: number;
  /** Centres of the other tabs, in the strip's scrolled content, left to right. */
  centres: number[];
  moved: boolean;
  index: number;
}

const tabOf = (target: EventTarget | null): HTMLElement | null =>
  target instanceof Element ? target.closest<HTMLElement>('.ne-tab[data-id]') : null;

export function attachTabPointer(strip: HTMLElement, actions: TabPointerActions): void {
  let drag: Drag | null = null;
  let middleOn: string | null = null;
  let swallowClick = false;

  const contentX = (clientX: number) => clientX - strip.getBoundingClientRect().left + strip.scrollLeft;

  function begin(event: PointerEvent, node: HTMLElement): void {
    const others = [...strip.querySelectorAll<HTMLElement>('.ne-tab[data-id]')].filter((n) => n !== node);
    const left = strip.getBoundingClientRect().left - strip.scrollLeft;
    drag = {
      node,
      id: node.dataset.id ?? '',
      pointerId: event.pointerId,
      startX: event.clientX,
      startScroll: strip.scrollLeft,
      centres: others.map((n) => {
        const r = n.getBoundingClientRect();
        return r.left - left + r.width / 2;
      }),
      moved: false,
      index: -1,
    };
  }

  function follow(event: PointerEvent): void {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const dx = event.clientX - drag.startX;
    if (!drag.moved) {
      if (Math.abs(dx) < DRAG_START_PX) return;
      drag.moved = true;
      strip.setPointerCapture?.(event.pointerId);
      strip.classList.add('ne-tabs-dragging');
      drag.node.classList.add('ne-tab-dragging');
    }
    // Near either end the strip scrolls on, so a far place can be reached.
    const box = strip.getBoundingClientRect();
    if (event.clientX < box.left + 12) strip.scrollLeft -= 12;
    else if (event.clientX > box.right - 12) strip.scrollLeft += 12;
    const shift = dx + strip.scrollLeft - drag.startScroll;
    drag.node.style.transform = `translateX(${shift}px)`;
    const x = contentX(event.clientX);
    drag.index = drag.centres.filter((c) => c < x).length;
    markDrop(drag.index);
  }

  // The tab the dragged one will land before (or the last, after) shows a line.
  function markDrop(index: number): void {
    const others = [...strip.querySelectorAll<HTMLElement>('.ne-tab[data-id]')].filter((n) => n !== drag?.node);
    others.forEach((n, i) => {
      const side = i === index ? 'before' : i === others.length - 1 && index === others.length ? 'after' : null;
      if (side) n.dataset.drop = side;
      else delete n.dataset.drop;
    });
  }

  function end(event: PointerEvent, drop: boolean): void {
    if (!drag || event.pointerId !== drag.pointerId) return;
    const { node, id, moved, index } = drag;
    drag = null;
    if (!moved) return;
    swallowClick = true;
    // Only the click this very release makes, if any.
    setTimeout(() => (swallowClick = false), 0);
    node.style.transform = '';
    node.classList.remove('ne-tab-dragging');
    strip.classList.remove('ne-tabs-dragging');
    strip.querySelectorAll<HTMLElement>('[data-drop]').forEach((n) => delete n.dataset.drop);
    if (drop && index >= 0) actions.move(id, index);
  }

  strip.addEventListener('pointerdown', (event) => {
    const node = tabOf(event.target);
    if (!node) return;
    if (event.button === 1) {
      // No autoscroll and no paste of the primary selection: the middle
      // button closes the tab when it is let go over the same tab.
      event.preventDefault();
      middleOn = node.dataset.id ?? null;
      return;
    }
    if (event.button !== 0 || (event.target as Element).closest('.ne-tab-close')) return;
    begin(event, node);
  });
  strip.addEventListener('pointermove', follow);
  strip.addEventListener('pointerup', (event) => {
    if (event.button === 1) {
      const id = tabOf(event.target)?.dataset.id;
      if (id && id === middleOn) actions.close(id);
      middleOn = null;
      return;
    }
    end(event, true);
  });
  strip.addEventListener('pointercancel', (event) => end(event, false));
  strip.addEventListener('mousedown', (event) => {
    if (event.button === 1 && tabOf(event.target)) event.preventDefault();
  });
  // The click that ends a drag selects nothing.
  strip.addEventListener(
    'click',
    (event) => {
      if (!swallowClick) return;
      swallowClick = false;
      event.stopPropagation();
      event.preventDefault();
    },
    true,
  );
  strip.addEventListener(
    'wheel',
    (event) => {
      if (strip.scrollWidth <= strip.clientWidth) return;
      const along = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
      if (along === 0) return;
      event.preventDefault();
      strip.scrollLeft += event.deltaMode === WheelEvent.DOM_DELTA_LINE ? along * LINE_PX : along;
    },
    { passive: false },
  );
}
