import { beforeEach, describe, expect, it } from 'vitest';
import { createOverflowMenu, type OverflowMenuOptions } from '../../src/chrome/overflow-menu';

let anchor: HTMLButtonElement;
let parent: HTMLDivElement;
let sent: string[];

beforeEach(() => {
  document.body.replaceChildren();
  anchor = document.createElement('button');
  parent = document.createElement('div');
  document.body.append(anchor, parent);
  sent = [];
});

function makeMenu(overrides: Partial<OverflowMenuOptions> = {}) {
  const menu = createOverflowMenu({
    anchor,
    parent,
    onCommand: (id) => sent.push(id),
    recents: () => [],
    canExportPdf: () => false,
    theme: () => 'night',
    isMobile: false,
    ...overrides,
  });
  const element = document.getElementById(anchor.getAttribute('aria-controls')!)!;
  return { menu, element };
}

/** The menu as rows: "heading:…", "---", or "label -> id". */
function rows(element: HTMLElement): string[] {
  return Array.from(element.children).map((node) => {
    if (node.classList.contains('ne-menu-sep')) return '---';
    if (node.classList.contains('ne-menu-heading')) return `heading:${node.textContent}`;
    const label = node.querySelector('.ne-menu-label')!.textContent;
    sent.length = 0;
    (node as HTMLElement).click();
    return `${label} -> ${sent[0]}`;
  });
}

const themeRows = ['heading:Theme', 'System -> theme.set:system', 'Light -> theme.set:ink', 'Dark -> theme.set:night'];

describe('overflow menu items', () => {
  it.each([
    {
      name: 'desktop, no recents, no PDF',
      options: {},
      expected: [
        'Save As -> file.saveAs',
        '---',
        'Print... -> read.print',
        'Export as HTML... -> file.exportHtml',
        '---',
        ...themeRows,
        '---',
        'Preferences... -> view.preferences',
        'About -> menu.about',
      ],
    },
    {
      name: 'desktop with seven recents and PDF',
      options: {
        recents: () => ['/a/one.md', '/a/two.py', 'C:\\docs\\three.txt', '/four', '/five/', '/a/six.md', '/a/seven.md'],
        canExportPdf: () => true,
      },
      expected: [
        'heading:Open Recent',
        'one.md -> file.openRecent:/a/one.md',
        'two.py -> file.openRecent:/a/two.py',
        'three.txt -> file.openRecent:C:\\docs\\three.txt',
        'four -> file.openRecent:/four',
        'five -> file.openRecent:/five/',
        '---',
        'Save As -> file.saveAs',
        '---',
        'Print... -> read.print',
        'Export as PDF... -> file.exportPdf',
        'Export as HTML... -> file.exportHtml',
        '---',
        ...themeRows,
        '---',
        'Preferences... -> view.preferences',
        'About -> menu.about',
      ],
    },
    {
      name: 'phone: Save, and no Print nor a doubled separator',
      options: { isMobile: true, recents: () => ['/'] },
      expected: [
        'heading:Open Recent',
        '/ -> file.openRecent:/',
        '---',
        'Save -> file.save',
        '---',
        'Export as HTML... -> file.exportHtml',
        '---',
        ...themeRows,
        '---',
        'Preferences... -> view.preferences',
        'About -> menu.about',
      ],
    },
  ])('$name', ({ options, expected }) => {
    const { menu, element } = makeMenu(options);
    menu.open();
    expect(rows(element)).toEqual(expected);
  });

  it('labels recent items with the base name and titles them with the path', () => {
    const { menu, element } = makeMenu({ recents: () => ['/home/me/notes.md'] });
    menu.open();
    const item = element.querySelector<HTMLElement>('.ne-menu-item')!;
    expect(item.getAttribute('role')).toBe('menuitem');
    expect(item.title).toBe('/home/me/notes.md');
  });

  it.each([
    ['system', 'System'],
    ['ink', 'Light'],
    ['night', 'Dark'],
  ])('checks exactly the radio item of the theme %s', (theme, label) => {
    const { menu, element } = makeMenu({ theme: () => theme });
    menu.open();
    const radios = Array.from(element.querySelectorAll<HTMLElement>('[role="menuitemradio"]'));
    expect(radios.map((r) => r.textContent)).toEqual(['System', 'Light', 'Dark']);
    expect(radios.filter((r) => r.getAttribute('aria-checked') === 'true').map((r) => r.textContent)).toEqual([label]);
    expect(radios.filter((r) => r.dataset.active === 'true').map((r) => r.textContent)).toEqual([label]);
  });

  it('is rebuilt on every opening', () => {
    let recents = ['/a/one.md'];
    const { menu, element } = makeMenu({ recents: () => recents });
    menu.open();
    menu.close();
    recents = [];
    menu.open();
    expect(element.querySelector('.ne-menu-heading')!.textContent).toBe('Theme');
  });
});

describe('overflow menu behaviour', () => {
  const key = (k: string) => {
    const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event;
  };
  const focusedLabel = () => (document.activeElement as HTMLElement).textContent;

  it('wraps the arrow keys at both ends and starts from the first item', () => {
    const { menu } = makeMenu();
    menu.open();
    expect(focusedLabel()).toBe('Save As');
    expect(key('ArrowUp').defaultPrevented).toBe(true);
    expect(focusedLabel()).toBe('About');
    key('ArrowDown');
    expect(focusedLabel()).toBe('Save As');
    key('ArrowDown');
    expect(focusedLabel()).toBe('Print...');
    anchor.focus();
    key('ArrowUp');
    expect(focusedLabel()).toBe('Save As');
  });

  it('closes on Escape with the focus back on the button, and lets other keys pass', () => {
    const { menu, element } = makeMenu();
    menu.open();
    expect(anchor.getAttribute('aria-expanded')).toBe('true');
    expect(key('a').defaultPrevented).toBe(false);
    expect(key('Escape').defaultPrevented).toBe(true);
    expect(menu.isOpen()).toBe(false);
    expect(element.hidden).toBe(true);
    expect(anchor.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(anchor);
    // The page listeners went with it.
    expect(key('Escape').defaultPrevented).toBe(false);
  });

  it('closes on a press outside, not on one inside or on the button', () => {
    const { menu, element } = makeMenu();
    const press = (target: Element) => target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    menu.open();
    press(element.querySelector('.ne-menu-label')!);
    press(anchor);
    expect(menu.isOpen()).toBe(true);
    press(document.body);
    expect(menu.isOpen()).toBe(false);
  });

  it('closes before it sends the chosen id, with the focus back where it was', () => {
    const editor = document.createElement('div');
    editor.tabIndex = 0;
    document.body.append(editor);
    let seen: { open: boolean; focus: Element | null } | null = null;
    const { menu, element } = makeMenu({
      onCommand: () => (seen = { open: menu.isOpen(), focus: document.activeElement }),
    });
    editor.focus();
    // A press on the button does not take the focus from the editor.
    expect(anchor.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }))).toBe(false);
    menu.toggle();
    element.querySelector<HTMLElement>('.ne-menu-item')!.click();
    expect(seen).toEqual({ open: false, focus: editor });
    expect(element.hidden).toBe(true);

    menu.open();
    expect(document.activeElement).not.toBe(editor);
    key('Escape');
    expect(document.activeElement).toBe(editor);
  });

  it('gives every menu of the page its own id', () => {
    const first = makeMenu().element.id;
    const second = makeMenu().element.id;
    expect(first).toMatch(/^ne-menu-\d+$/);
    expect(second).not.toBe(first);
  });
});
