import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createPalette, type Palette, type PaletteEntry } from '../../src/chrome/palette';

const table: PaletteEntry[] = [
  { id: 'file.open', title: 'Open File...', keys: 'Mod-o' },
  { id: 'file.save', title: 'Save', keys: 'Mod-s' },
  { id: 'file.saveAs', title: 'Save As...', keys: 'Mod-Shift-s' },
  { id: 'view.wrap', title: 'Toggle Word Wrap' },
  { id: 'view.fontSizeDown', title: 'Decrease Font Size', keys: 'Mod--' },
  { id: 'file.openRecent:/srv/www/index.html', title: '/srv/www/index.html' },
  { id: 'file.openRecent:/home/me/notes-1a2.md', title: '/home/me/notes-1a2.md' },
];

let ran: string[];
let palette: Palette;
let editor: HTMLTextAreaElement;

const input = () => document.querySelector<HTMLInputElement>('.ne-palette-input')!;
const list = () => document.querySelector<HTMLElement>('.ne-palette-list')!;
const emptyNote = () => document.querySelector<HTMLElement>('.ne-palette-empty')!;
const titles = () => Array.from(list().querySelectorAll('.ne-palette-title')).map((n) => n.textContent);
const activeTitle = () => {
  const id = input().getAttribute('aria-activedescendant');
  return id ? document.getElementById(id)?.querySelector('.ne-palette-title')?.textContent : null;
};

function type(text: string): void {
  input().value = text;
  input().dispatchEvent(new Event('input', { bubbles: true }));
}

function press(key: string): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  input().dispatchEvent(event);
  return event;
}

beforeEach(() => {
  document.body.replaceChildren();
  editor = document.createElement('textarea');
  document.body.appendChild(editor);
  ran = [];
  palette = createPalette({
    commands: () => table,
    onRun: (id) => ran.push(id),
    formatKeys: (keys) => `<${keys}>`,
  });
});

afterEach(() => palette.close());

describe('palette filter', () => {
  it.each([
    ['sv', ['Save', 'Save As...', '/srv/www/index.html']],
    [' SAVE ', ['Save', 'Save As...']],
    ['12', ['Go to line 12', '/home/me/notes-1a2.md']],
    ['007', ['Go to line 7']],
    ['1a', ['/home/me/notes-1a2.md']],
    ['w w', ['Toggle Word Wrap']],
    ['', table.map((e) => e.title)],
  ])('query %j offers %j', (query, expected) => {
    palette.open();
    type(query);
    expect(titles()).toEqual(expected);
    expect(list().hidden).toBe(false);
    expect(emptyNote().hidden).toBe(true);
    expect(activeTitle()).toBe(expected[0]);
  });

  it('shows the empty note for no match, and Enter then runs nothing', () => {
    editor.focus();
    palette.open();
    type('qqq');
    expect(titles()).toEqual([]);
    expect(list().hidden).toBe(true);
    expect(emptyNote().hidden).toBe(false);
    expect(emptyNote().textContent).toBe('No matching commands');
    expect(input().hasAttribute('aria-activedescendant')).toBe(false);
    press('Enter');
    expect(ran).toEqual([]);
    expect(palette.isOpen()).toBe(true);
  });

  it('runs the line entry with its id, leading zeros dropped', () => {
    palette.open();
    type(' 0042 ');
    press('Enter');
    expect(ran).toEqual(['go.line:42']);
  });

  it('offers what a typed number is to the picker that asks, or nothing', () => {
    document.body.replaceChildren();
    let offer: PaletteEntry | null = { id: 'goal.set:42', title: 'Session goal: 42 words' };
    const picker = createPalette({ commands: () => [], onRun: (id) => ran.push(id), numberEntry: () => offer });
    picker.open();
    type('42');
    expect(titles()).toEqual(['Session goal: 42 words']);
    press('Enter');
    expect(ran).toEqual(['goal.set:42']);
    offer = null;
    picker.open();
    type('42');
    expect(titles()).toEqual([]);
  });

  it('shows formatted keys, and nothing for entries without keys', () => {
    palette.open();
    const keys = Array.from(list().querySelectorAll('.ne-palette-keys')).map((n) => n.textContent);
    expect(keys.slice(0, 5)).toEqual(['<Mod-o>', '<Mod-s>', '<Mod-Shift-s>', '', '<Mod-->']);
  });
});

describe('palette keys', () => {
  it('moves with the arrows, stopping at both ends, and typing returns to the first entry', () => {
    palette.open();
    type('sv');
    expect(activeTitle()).toBe('Save');
    press('ArrowUp');
    expect(activeTitle()).toBe('Save');
    press('ArrowDown');
    press('ArrowDown');
    expect(activeTitle()).toBe('/srv/www/index.html');
    press('ArrowDown');
    expect(activeTitle()).toBe('/srv/www/index.html');
    const options = list().querySelectorAll('[role="option"]');
    expect(Array.from(options).map((o) => o.getAttribute('aria-selected'))).toEqual(['false', 'false', 'true']);
    type('sa');
    expect(activeTitle()).toBe('Save');
  });

  it('keeps its four keys from the page', () => {
    let reached = 0;
    document.addEventListener('keydown', () => reached++);
    palette.open();
    for (const key of ['ArrowDown', 'ArrowUp', 'Escape']) expect(press(key).defaultPrevented).toBe(true);
    expect(reached).toBe(0);
  });

  it('returns the focus on Escape and starts unfiltered when opened again', () => {
    editor.focus();
    palette.open();
    expect(document.activeElement).toBe(input());
    expect(input().getAttribute('aria-expanded')).toBe('true');
    type('save');
    press('ArrowDown');
    press('Escape');
    expect(palette.isOpen()).toBe(false);
    expect(document.activeElement).toBe(editor);
    expect(input().getAttribute('aria-expanded')).toBe('false');
    expect(document.querySelector<HTMLElement>('.ne-palette-overlay')!.hidden).toBe(true);

    palette.toggle();
    expect(input().value).toBe('');
    expect(titles()).toHaveLength(table.length);
    expect(activeTitle()).toBe('Open File...');
  });

  it('runs an entry after closing, with the focus already back', () => {
    editor.focus();
    let seen: { open: boolean; focus: Element | null } | null = null;
    document.body.replaceChildren(editor);
    const p = createPalette({
      commands: () => table,
      onRun: () => {
        seen = { open: p.isOpen(), focus: document.activeElement };
      },
    });
    editor.focus();
    p.open();
    type('as');
    press('Enter');
    expect(seen).toEqual({ open: false, focus: editor });
  });

  it('runs a clicked option, and a press on the overlay closes', () => {
    palette.open();
    type('save');
    const second = list().querySelectorAll<HTMLElement>('.ne-palette-option')[1];
    const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
    second.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
    second.click();
    expect(ran).toEqual(['file.saveAs']);
    expect(palette.isOpen()).toBe(false);

    palette.open();
    document.querySelector('.ne-palette-panel')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(palette.isOpen()).toBe(true);
    document.querySelector('.ne-palette-overlay')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(palette.isOpen()).toBe(false);
  });

  it('asks for the entries afresh on every opening', () => {
    document.body.replaceChildren();
    let langs: PaletteEntry[] = [{ id: 'lang.set:python', title: 'Python' }];
    const p = createPalette({ commands: () => langs, onRun: () => {} });
    p.open();
    expect(titles()).toEqual(['Python']);
    p.close();
    langs = [{ id: 'lang.set:rust', title: 'Rust' }];
    p.open();
    type('3');
    expect(titles()).toEqual(['Go to line 3']);
    type('');
    expect(titles()).toEqual(['Rust']);
    p.close();
  });
});

describe('a picker in the palette', () => {
  it('starts on the current choice with its own hint, and typing starts from the first match again', () => {
    palette.close();
    document.body.replaceChildren(editor);
    const picker = createPalette({
      commands: () => table,
      onRun: (id) => ran.push(id),
      placeholder: () => 'Save notes.md as…',
      startOn: () => 'view.wrap',
    });
    try {
      picker.open();
      expect(input().placeholder).toBe('Save notes.md as…');
      expect(activeTitle()).toBe('Toggle Word Wrap');
      press('Enter');
      expect(ran).toEqual(['view.wrap']);
      picker.open();
      type('save');
      expect(activeTitle()).toBe('Save');
    } finally {
      picker.close();
    }
  });

  it('keeps the commands’ hint where no picker hint is given', () => {
    palette.open();
    expect(input().placeholder).toBe('Type a command or a line number');
  });
});
