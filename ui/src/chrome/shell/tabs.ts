// The tab strip: one tab per open document (its name, an unsaved mark, a
// close button) and the new-file button at its end.

import { strings } from '../../base/strings';
import { createIcon } from '../icons';
import { button, el, setLabel } from './dom';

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
}

export function createTabStrip(doc: Document, onCommand: (id: string) => void): TabStrip {
  const t = strings.chrome;
  const send = (id: string) => () => onCommand(id);
  const tabs = el(doc, 'div', 'ne-tabs', { role: 'group', 'aria-label': t.openDocuments });

  function render(list: readonly TabRecord[], activeId: string | null): HTMLElement | null {
    const nodes: HTMLElement[] = [];
    let activeTab: HTMLElement | null = null;
    for (const tab of list) {
      const active = tab.id === activeId;
      const node = el(doc, 'div', 'ne-tab', { 'data-active': String(active) });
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

  return { element: tabs, render };
}
