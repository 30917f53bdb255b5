// The overflow ("More actions") menu: recent files, saving, printing, the
// theme group and About. Its items are rebuilt on every opening, so it always
// shows the current recent files and theme.

import { baseName } from '../base/names';
import { strings } from '../base/strings';

export interface OverflowMenuOptions {
  /** The overflow button; it gets the popup attributes, and the focus on closing when nothing else had it. */
  anchor: HTMLElement;
  /** Where the menu element is appended (the shell's body). */
  parent: HTMLElement;
  onCommand: (id: string) => void;
  /** The recent paths, most recent first. */
  recents: () => readonly string[];
  canExportPdf: () => boolean;
  /** The theme preference: `system`, `ink` or `night`. */
  theme: () => string;
  isMobile: boolean | (() => boolean);
}

export interface OverflowMenu {
  open(): void;
  close(): void;
  toggle(): void;
  isOpen(): boolean;
}

export const MENU_RECENTS = 5;

// Ids stay unique however many menus a page creates.
let menuCounter = 0;

export function createOverflowMenu(options: OverflowMenuOptions): OverflowMenu {
  const { anchor, parent, onCommand } = options;
  const t = strings.chrome;
  const doc = anchor.ownerDocument;
  const isMobile = () => (typeof options.isMobile === 'function' ? options.isMobile() : options.isMobile);

  menuCounter += 1;
  const menu = doc.createElement('div');
  menu.className = 'ne-menu';
  menu.id = `ne-menu-${menuCounter}`;
  menu.setAttribute('role', 'menu');
  menu.setAttribute('aria-label', t.moreActions);
  menu.hidden = true;
  parent.appendChild(menu);

  anchor.setAttribute('aria-haspopup', 'menu');
  anchor.setAttribute('aria-expanded', 'false');
  anchor.setAttribute('aria-controls', menu.id);

  let open = false;
  // Where the focus was when the menu opened. Closing gives it back, so that
  // the keys that follow reach the editor (and its key bindings) again.
  let returnFocus: Element | null = null;

  // A press on the button opens the menu without taking the focus from where
  // it is; a keyboard user who is on the button gets it back there.
  anchor.addEventListener('mousedown', (event) => event.preventDefault());

  const items = (): HTMLElement[] => Array.from(menu.querySelectorAll<HTMLElement>('.ne-menu-item'));

  function separator(): void {
    const sep = doc.createElement('div');
    sep.className = 'ne-menu-sep';
    sep.setAttribute('role', 'separator');
    menu.appendChild(sep);
  }

  function heading(text: string): void {
    const h = doc.createElement('div');
    h.className = 'ne-menu-heading';
    h.setAttribute('role', 'presentation');
    h.textContent = text;
    menu.appendChild(h);
  }

  function item(label: string, id: string, extra?: (button: HTMLButtonElement) => void): void {
    const button = doc.createElement('button');
    button.type = 'button';
    button.className = 'ne-menu-item';
    button.setAttribute('role', 'menuitem');
    button.dataset.command = id;
    const span = doc.createElement('span');
    span.className = 'ne-menu-label';
    span.textContent = label;
    button.appendChild(span);
    extra?.(button);
    button.addEventListener('click', () => {
      close();
      onCommand(id);
    });
    menu.appendChild(button);
  }

  function build(): void {
    menu.replaceChildren();
    const recents = options.recents().slice(0, MENU_RECENTS);
    if (recents.length > 0) {
      heading(t.menuOpenRecent);
      for (const path of recents) {
        item(baseName(path) || path, `file.openRecent:${path}`, (b) => {
          b.title = path;
        });
      }
      separator();
    }
    if (isMobile()) item(t.menuSave, 'file.save');
    else item(t.menuSaveAs, 'file.saveAs');
    separator();
    // No command answers printing on a phone-sized platform, so the entry is
    // left out there rather than offered to do nothing.
    if (!isMobile()) item(t.menuPrint, 'read.print');
    if (options.canExportPdf()) item(t.menuExportPdf, 'file.exportPdf');
    item(t.menuExportHtml, 'file.exportHtml');
    separator();
    heading(t.menuTheme);
    const current = options.theme();
    const themes: Array<[string, string]> = [
      [t.themeSystem, 'system'],
      [t.themeLight, 'ink'],
      [t.themeDark, 'night'],
    ];
    for (const [label, id] of themes) {
      item(label, `theme.set:${id}`, (b) => {
        b.setAttribute('role', 'menuitemradio');
        const checked = id === current;
        b.setAttribute('aria-checked', String(checked));
        if (checked) b.dataset.active = 'true';
      });
    }
    separator();
    item(t.menuPreferences, 'view.preferences');
    item(t.menuAbout, 'menu.about');
    // Two separators in a row (nothing printable on a phone without PDF)
    // would draw a double line.
    for (const sep of Array.from(menu.querySelectorAll('.ne-menu-sep'))) {
      if (sep.previousElementSibling?.classList.contains('ne-menu-sep')) sep.remove();
    }
  }

  function onPointerDown(event: Event): void {
    const target = event.target as Node | null;
    if (target && (menu.contains(target) || anchor.contains(target))) return;
    close();
  }

  function onKeyDown(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    event.stopPropagation();
    const list = items();
    if (list.length === 0) return;
    const at = list.indexOf(doc.activeElement as HTMLElement);
    let next: number;
    if (at < 0) next = 0;
    else if (event.key === 'ArrowDown') next = (at + 1) % list.length;
    else next = (at - 1 + list.length) % list.length;
    list[next].focus();
  }

  function show(): void {
    if (open) return;
    build();
    open = true;
    menu.hidden = false;
    anchor.setAttribute('aria-expanded', 'true');
    returnFocus = doc.activeElement;
    // Capture phase: the editor and the palette must not see these keys first.
    doc.addEventListener('mousedown', onPointerDown, true);
    doc.addEventListener('keydown', onKeyDown, true);
    items()[0]?.focus();
  }

  function close(): void {
    if (!open) return;
    open = false;
    menu.hidden = true;
    anchor.setAttribute('aria-expanded', 'false');
    doc.removeEventListener('mousedown', onPointerDown, true);
    doc.removeEventListener('keydown', onKeyDown, true);
    const target = returnFocus;
    returnFocus = null;
    if (target instanceof HTMLElement && target !== doc.body && target.isConnected) target.focus();
    else if (doc.activeElement === null || doc.activeElement === doc.body || menu.contains(doc.activeElement))
      anchor.focus();
  }

  return {
    open: show,
    close,
    toggle: () => (open ? close() : show()),
    isOpen: () => open,
  };
}
