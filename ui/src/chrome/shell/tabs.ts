// The tab strip: one tab per open document (its name, an unsaved mark, a
// close button) and the new-file button at its end, which the style sheet
// keeps in sight however far the strip is scrolled.

import { strings } from '../../base/strings';
import { createIcon } from '../icons';
import { button, el, setLabel } from './dom';
import { attachTabPointer } from './tabs-pointer';

export interface TabRecord {
  id: string;
  name: string;
  dirty: boolean;
  /** Its file was deleted or moved away on disk. */
  missing?: boolean;
}

export interface TabStrip {
  element: HTMLElement;
  /** Draws the tabs; returns the active tab's node, if any. */
  render(tabs: readonly TabRecord[], activeId: string | null): HTMLElement | null;
  /** Scrolls the strip so that the tab is wholly in sight, clear of the new-file button. */
  reveal(tab: HTMLElement): void;
}

export function createTabStrip(doc: Document, onCommand: (id: string) => void): TabStrip {
  const t = strings.chrome;
  const send = (id: string) => () => onCommand(id);
  const tabs = el(doc, 'div', 'ne-tabs', { role: 'tablist', 'aria-label': t.openDocuments, 'data-region': 'tabs' });
  // The tabs alone form the tab list (the new-file button beside them is no
  // tab), so a screen reader counts only documents.
  attachTabPointer(tabs, {
    move: (id, index) => onCommand(`tab.move:${id}@${index}`),
    close: (id) => onCommand(`file.close:${id}`),
  });

  tabs.addEventListener('keydown', (event) => {
    const target = event.target as HTMLElement;
    if (!target.classList.contains('ne-tab-label')) return;
    const labels = [...tabs.querySelectorAll<HTMLElement>('.ne-tab-label')];
    const index = labels.indexOf(target);
    const next = arrowTarget(event.key, index, labels.length);
    if (next === null) return;
    event.preventDefault();
    const id = labels[next]?.closest<HTMLElement>('.ne-tab')?.dataset.id;
    if (!id) return;
    onCommand(`tab.select:${id}`);
    // The strip is drawn anew for the new active tab; the focus follows it.
    requestAnimationFrame(() => tabs.querySelector<HTMLElement>('.ne-tab[data-active="true"] .ne-tab-label')?.focus());
  });

  function render(list: readonly TabRecord[], activeId: string | null): HTMLElement | null {
    const nodes: HTMLElement[] = [];
    let activeTab: HTMLElement | null = null;
    for (const tab of list) {
      const active = tab.id === activeId;
      const node = el(doc, 'div', 'ne-tab', { 'data-active': String(active), 'data-id': tab.id, role: 'presentation' });
      // One tab stop for the strip: the active tab; the arrows move along it.
      const label = button(
        doc,
        'ne-tab-label',
        { role: 'tab', 'aria-selected': String(active), tabindex: active ? '0' : '-1' },
        tab.name,
      );
      setLabel(label, tab.dirty ? t.tabUnsaved(tab.name) : tab.name);
      label.addEventListener('click', send(`tab.select:${tab.id}`));
      const dirty = el(doc, 'span', 'ne-tab-dirty', { 'aria-hidden': 'true' });
      dirty.hidden = !tab.dirty;
      const close = button(doc, 'ne-tab-close', { tabindex: '-1' }, '\u00d7');
      setLabel(close, t.closeTab(tab.name));
      close.addEventListener('click', send(`file.close:${tab.id}`));
      if (tab.missing) {
        node.dataset.missing = 'true';
        label.title = strings.documents.deletedTab(tab.name);
      }
      node.append(label, dirty, close);
      nodes.push(node);
      if (active) activeTab = node;
    }
    const add = button(doc, 'ne-tab-new');
    setLabel(add, t.newFile);
    add.appendChild(createIcon('plus', doc));
    add.addEventListener('click', send('file.new'));
    nodes.push(add);
    tabs.replaceChildren(...nodes);
    return activeTab;
  }

  function reveal(tab: HTMLElement): void {
    const strip = tabs.getBoundingClientRect();
    const box = tab.getBoundingClientRect();
    const add = tabs.querySelector('.ne-tab-new')?.getBoundingClientRect();
    const right = strip.right - (add?.width ?? 0);
    if (box.left < strip.left) tabs.scrollLeft -= strip.left - box.left;
    else if (box.right > right) tabs.scrollLeft += box.right - right;
  }

  return { element: tabs, render, reveal };
}

/** Which tab an arrow, Home or End key moves to from `index` of `count`, or null for other keys. */
export function arrowTarget(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowLeft':
      return (index - 1 + count) % count;
    case 'ArrowRight':
      return (index + 1) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}
