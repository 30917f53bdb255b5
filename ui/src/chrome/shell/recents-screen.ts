// The recents screen, shown while no editor is: the app's lockup with Open
// and New and a hint, and the last few files. The narrow layout shows the
// recent files under a heading instead of the lockup when there are any.

import { baseName } from '../../base/names';
import { strings } from '../../base/strings';
import { createAppMark } from '../icons';
import { button, el } from './dom';

export const EMPTY_RECENTS = 5;

export interface RecentsScreen {
  element: HTMLElement;
  /** Draws the screen; returns whether it shows the history (narrow layout with recent files). */
  render(recents: readonly string[], mobileLayout: boolean): boolean;
}

export function createRecentsScreen(
  doc: Document,
  isMobilePlatform: boolean,
  onCommand: (id: string) => void,
): RecentsScreen {
  const t = strings.chrome;
  const send = (id: string) => () => onCommand(id);
  const empty = el(doc, 'section', 'ne-empty');

  function render(recents: readonly string[], mobileLayout: boolean): boolean {
    const paths = recents.slice(0, EMPTY_RECENTS);
    const history = mobileLayout && paths.length > 0;
    empty.classList.toggle('ne-empty-history', history);

    const parts: HTMLElement[] = [];
    if (history) {
      parts.push(el(doc, 'h2', 'ne-empty-heading', {}, t.recentFiles));
    } else {
      const lockup = el(doc, 'div', 'ne-empty-lockup');
      const brand = el(doc, 'div', 'ne-empty-brand');
      brand.append(createAppMark(doc), el(doc, 'h1', 'ne-empty-name', {}, t.appName));
      lockup.append(brand, el(doc, 'p', 'ne-empty-pitch', {}, t.pitch));
      const actions = el(doc, 'div', 'ne-empty-actions');
      const open = button(doc, 'ne-empty-open ne-btn ne-btn-primary', {}, t.openFile);
      open.addEventListener('click', send('file.open'));
      const create = button(doc, 'ne-empty-new ne-btn', {}, t.newFile);
      create.addEventListener('click', send('file.new'));
      actions.append(open, create);
      parts.push(lockup, actions);
    }
    if (paths.length > 0) {
      const list = el(doc, 'ul', 'ne-empty-recents', { 'aria-label': t.recentFiles });
      for (const path of paths) {
        const li = el(doc, 'li', 'ne-empty-recent');
        const b = button(doc, 'ne-recent', { title: path });
        b.appendChild(el(doc, 'span', 'ne-recent-name', {}, baseName(path)));
        b.addEventListener('click', send(`file.openRecent:${path}`));
        li.appendChild(b);
        list.appendChild(li);
      }
      parts.push(list);
    }
    if (!history) {
      parts.push(el(doc, 'p', 'ne-empty-hint', {}, isMobilePlatform ? t.hintMobile : t.hintDesktop));
    }
    empty.replaceChildren(...parts);
    return history;
  }

  return { element: empty, render };
}
