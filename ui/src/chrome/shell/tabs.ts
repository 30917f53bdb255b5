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
  const tabs = el(doc, 'div', 'ne-tabs', { role: 'group', 'aria-label': t.openDocuments });
  attachTabPointer(tabs, {
    move: (id, index) => onCommand(`tab.move:${id}@${index}`),
    close: (id) => onCommand(`file.close:${id}`),
  });

  function render(list: readonly TabRecord[], activeId: string | null): HTMLElement | null {
    const nodes: HTMLElement[] = [];
    let activeTab: HTMLElement | null = null;
    for (const tab of list) {
      const active = tab.id === activeId;
      const node = el(doc, 'div', 'ne-tab', { 'data-active': String(active), 'data-id': tab.id });
      const label = button(doc, 'ne-tab-label', { 'aria-pressed': String(active) }, tab.name);
      setLabel(label, tab.dirty ? t.tabUnsaved(tab.name) : tab.name);
      label.addEventListener('click', send(`tab.select:${tab.id}`));
      const dirty = el(doc, 'span', 'ne-tab-dirty', { 'aria-hidden': 'true' });
      dirty.hidden = !tab.dirty;
      const close = button(doc, 'ne-tab-close', {}, '\u00d7');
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
