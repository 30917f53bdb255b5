// The side panel beside the editors: one panel shown at a time (the folder's
// tree; others can sit beside it, each with its own id), resized by dragging
// its edge. It remembers nothing itself: the width and whether it shows go to
// `onLayout`, and come back through `setWidth` and `setVisible`.

import { strings } from '../../base/strings';

export const SIDE_PANEL_WIDTH = { min: 160, max: 640, initial: 260 } as const;

export interface SidePanelOptions {
  onLayout(layout: { width: number; visible: boolean }): void;
}

export interface SidePanel {
  element: HTMLElement;
  /** Adds a panel under its id; the first added shows first. */
  add(id: string, content: HTMLElement): void;
  show(id: string): void;
  setVisible(visible: boolean): void;
  isVisible(): boolean;
  setWidth(width: number): void;
}

export const clampWidth = (width: number): number =>
  Math.round(Math.min(SIDE_PANEL_WIDTH.max, Math.max(SIDE_PANEL_WIDTH.min, width)));

export function createSidePanel(doc: Document, body: HTMLElement, options: SidePanelOptions): SidePanel {
  const element = doc.createElement('aside');
  element.className = 'ne-side-panel';
  element.setAttribute('aria-label', strings.folders.panelLabel);
  // One of the regions F6 goes round.
  element.dataset.region = 'side-panel';
  const panels = new Map<string, HTMLElement>();
  const edge = doc.createElement('div');
  edge.className = 'ne-side-edge';
  edge.setAttribute('role', 'separator');
  edge.setAttribute('aria-orientation', 'vertical');
  edge.setAttribute('aria-label', strings.folders.resizeLabel);
  element.appendChild(edge);
  body.prepend(element);

  let width: number = SIDE_PANEL_WIDTH.initial;
  let visible = false;

  function apply(): void {
    element.hidden = !visible;
    if (visible) body.dataset.sidePanel = 'true';
    else delete body.dataset.sidePanel;
    body.style.setProperty('--ne-side-w', `${width}px`);
  }
  const report = () => options.onLayout({ width, visible });

  edge.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    edge.setPointerCapture(event.pointerId);
    const startX = event.clientX;
    const startWidth = width;
    // In a right-to-left window the panel sits at the right: dragging left widens it.
    const sign = getComputedStyle(edge).direction === 'rtl' ? -1 : 1;
    const move = (e: PointerEvent) => {
      width = clampWidth(startWidth + sign * (e.clientX - startX));
      apply();
    };
    const up = () => {
      edge.removeEventListener('pointermove', move);
      edge.removeEventListener('pointerup', up);
      edge.removeEventListener('pointercancel', up);
      report();
    };
    edge.addEventListener('pointermove', move);
    edge.addEventListener('pointerup', up);
    edge.addEventListener('pointercancel', up);
  });

  apply();
  return {
    element,
    add(id, content) {
      content.dataset.panel = id;
      content.hidden = panels.size > 0;
      panels.set(id, content);
      element.insertBefore(content, edge);
    },
    show(id) {
      for (const [key, panel] of panels) panel.hidden = key !== id;
    },
    setVisible(on) {
      if (on === visible) return;
      visible = on;
      apply();
      report();
    },
    isVisible: () => visible,
    setWidth(w) {
      width = clampWidth(w);
      apply();
    },
  };
}
