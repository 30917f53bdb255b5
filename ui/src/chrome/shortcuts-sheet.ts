// The list of keyboard shortcuts (F1): a sheet over the page, made afresh
// from the command table each time it opens, with the commands that have
// keys grouped by their area. Escape, the close button or a press beside
// the sheet closes it and gives the focus back.

import { strings } from '../base/strings';

export interface ShortcutCommand {
  id: string;
  title: string;
  keys?: string;
  moreKeys?: readonly string[];
}

export interface ShortcutRow {
  title: string;
  /** The labels of its keys, the first one the command's own. */
  keys: string[];
}

export interface ShortcutGroup {
  title: string;
  rows: ShortcutRow[];
}

export interface ShortcutsSheet {
  open(): void;
  close(): void;
  toggle(): void;
  isOpen(): boolean;
}

const t = strings.chrome.shortcuts;

// The area of an id (the part before the dot) to its group, in the sheet's order.
const AREAS: ReadonlyArray<[string, readonly string[]]> = [
  [t.groups.file, ['file', 'read']],
  [t.groups.edit, ['edit']],
  [t.groups.format, ['format']],
  [t.groups.view, ['mode', 'view']],
  [t.groups.go, ['go', 'palette', 'tab', 'focus', 'lang', 'indent', 'enc', 'eol']],
  [t.groups.help, ['help']],
];

const TAB_NUMBER = /^tab\.number:(\d+)$/;

/** The commands with keys, grouped by area in the table's order; the tab numbers as one row. */
export function shortcutGroups(
  commands: readonly ShortcutCommand[],
  formatKeys: (keys: string) => string,
): ShortcutGroup[] {
  const groups = AREAS.map(([title]) => ({ title, rows: [] as ShortcutRow[] }));
  const other = { title: t.groups.other, rows: [] as ShortcutRow[] };
  const numbered: string[] = [];
  for (const command of commands) {
    if (!command.keys) continue;
    if (TAB_NUMBER.test(command.id)) {
      numbered.push(command.keys);
      continue;
    }
    const area = command.id.split(/[.:]/)[0];
    const at = AREAS.findIndex(([, areas]) => areas.includes(area));
    (at < 0 ? other : groups[at]).rows.push({
      title: command.title.replace(/(\.\.\.|\u2026)$/, ''),
      keys: [command.keys, ...(command.moreKeys ?? [])].map(formatKeys),
    });
  }
  if (numbered.length > 0) {
    const go = groups[AREAS.findIndex(([, areas]) => areas.includes('tab'))];
    const first = formatKeys(numbered[0]);
    const last = formatKeys(numbered[numbered.length - 1]);
    go.rows.push({
      title: t.tabNumbers(numbered.length),
      keys: [numbered.length > 1 ? `${first}\u2009\u2026\u2009${last}` : first],
    });
  }
  return [...groups, other].filter((g) => g.rows.length > 0);
}

export interface ShortcutsSheetOptions {
  commands: () => readonly ShortcutCommand[];
  formatKeys: (keys: string) => string;
}

export function createShortcutsSheet(options: ShortcutsSheetOptions): ShortcutsSheet {
  const doc = document;
  const overlay = doc.createElement('div');
  overlay.className = 'ne-shortcuts-overlay';
  overlay.hidden = true;
  const sheet = doc.createElement('div');
  sheet.className = 'ne-shortcuts';
  sheet.setAttribute('role', 'dialog');
  sheet.setAttribute('aria-modal', 'true');
  sheet.setAttribute('aria-labelledby', 'ne-shortcuts-title');
  sheet.tabIndex = -1;
  const head = doc.createElement('div');
  head.className = 'ne-shortcuts-head';
  const title = doc.createElement('h2');
  title.id = 'ne-shortcuts-title';
  title.textContent = t.title;
  const closeButton = doc.createElement('button');
  closeButton.type = 'button';
  closeButton.className = 'ne-icon-btn ne-shortcuts-close';
  closeButton.setAttribute('aria-label', t.close);
  closeButton.title = t.close;
  closeButton.textContent = '\u00d7';
  head.append(title, closeButton);
  const body = doc.createElement('div');
  body.className = 'ne-shortcuts-body';
  sheet.append(head, body);
  overlay.appendChild(sheet);
  doc.body.appendChild(overlay);

  let open = false;
  let returnFocus: Element | null = null;

  function render(): void {
    body.replaceChildren(
      ...shortcutGroups(options.commands(), options.formatKeys).map((group) => {
        const section = doc.createElement('section');
        section.className = 'ne-shortcuts-group';
        const heading = doc.createElement('h3');
        heading.textContent = group.title;
        const list = doc.createElement('dl');
        for (const row of group.rows) {
          const name = doc.createElement('dt');
          name.textContent = row.title;
          const keys = doc.createElement('dd');
          row.keys.forEach((label, i) => {
            if (i > 0) keys.append(doc.createTextNode(` ${t.or} `));
            const kbd = doc.createElement('kbd');
            kbd.textContent = label;
            keys.append(kbd);
          });
          list.append(name, keys);
        }
        section.append(heading, list);
        return section;
      }),
    );
  }

  function show(): void {
    if (open) return;
    open = true;
    returnFocus = doc.activeElement;
    render();
    overlay.hidden = false;
    body.scrollTop = 0;
    sheet.focus();
  }

  function close(): void {
    if (!open) return;
    open = false;
    overlay.hidden = true;
    const target = returnFocus;
    returnFocus = null;
    if (target instanceof HTMLElement && target.isConnected) target.focus();
  }

  overlay.addEventListener('keydown', (event) => {
    if (event.key === 'Tab') {
      // The sheet and its close button take turns; the page behind keeps still.
      event.preventDefault();
      (doc.activeElement === closeButton ? sheet : closeButton).focus();
      return;
    }
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    close();
  });
  overlay.addEventListener('mousedown', (event) => {
    if (event.target !== overlay) return;
    event.preventDefault();
    close();
  });
  closeButton.addEventListener('click', close);

  return { open: show, close, toggle: () => (open ? close() : show()), isOpen: () => open };
}
