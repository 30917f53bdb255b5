// The tree's context menu: the actions on an entry, opened by a right click
// or from the keyboard (the menu key, Shift+F10), walked with the arrows.

import { strings } from '../../base/strings';

export type TreeAction = 'newFile' | 'newFolder' | 'rename' | 'trash' | 'copyPath' | 'reveal';

const ACTIONS: readonly TreeAction[] = ['newFile', 'newFolder', 'rename', 'trash', 'copyPath', 'reveal'];
/** Shown beside the action: the keys that do it in the tree. */
const KEYS: Partial<Record<TreeAction, string>> = { rename: 'F2', trash: 'Delete', newFile: 'Alt+N' };

export interface TreeMenu {
  /** Opens at the point for the entry; `onPick` gets the action chosen. */
  open(x: number, y: number, onPick: (action: TreeAction) => void, onClose: () => void): void;
  close(): void;
}

export function createTreeMenu(doc: Document, host: HTMLElement): TreeMenu {
  const menu = doc.createElement('ul');
  menu.className = 'ne-tree-menu';
  menu.setAttribute('role', 'menu');
  menu.hidden = true;
  host.appendChild(menu);
  let closed: (() => void) | null = null;

  function close(): void {
    if (menu.hidden) return;
    menu.hidden = true;
    menu.replaceChildren();
    const then = closed;
    closed = null;
    then?.();
  }

  function open(x: number, y: number, onPick: (action: TreeAction) => void, onClose: () => void): void {
    close();
    closed = onClose;
    const items = ACTIONS.map((action) => {
      const item = doc.createElement('li');
      item.className = 'ne-tree-menu-item';
      item.setAttribute('role', 'menuitem');
      item.tabIndex = -1;
      item.dataset.action = action;
      const label = doc.createElement('span');
      label.textContent = strings.folders.actions[action];
      const keys = doc.createElement('span');
      keys.className = 'ne-tree-menu-keys';
      keys.textContent = KEYS[action] ?? '';
      item.append(label, keys);
      item.addEventListener('mousedown', (event) => event.preventDefault());
      item.addEventListener('click', () => {
        menu.hidden = true;
        closed = null;
        menu.replaceChildren();
        onPick(action);
      });
      return item;
    });
    menu.replaceChildren(...items);
    menu.hidden = false;
    const box = host.getBoundingClientRect();
    const width = menu.offsetWidth || 200;
    const height = menu.offsetHeight || 180;
    menu.style.left = `${Math.max(0, Math.min(x - box.left, box.width - width))}px`;
    menu.style.top = `${Math.max(0, Math.min(y - box.top, box.height - height))}px`;
    items[0]?.focus();
  }

  menu.addEventListener('keydown', (event) => {
    const items = Array.from(menu.children) as HTMLElement[];
    const at = items.indexOf(doc.activeElement as HTMLElement);
    const move = (to: number) => items[(to + items.length) % items.length]?.focus();
    switch (event.key) {
      case 'ArrowDown':
        move(at + 1);
        break;
      case 'ArrowUp':
        move(at - 1);
        break;
      case 'Home':
        move(0);
        break;
      case 'End':
        move(items.length - 1);
        break;
      case 'Enter':
      case ' ':
        items[at]?.click();
        break;
      case 'Escape':
      case 'Tab':
        close();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  });
  menu.addEventListener('focusout', (event) => {
    if (!menu.contains(event.relatedTarget as Node | null)) close();
  });

  return { open, close };
}
