import { afterEach, describe, expect, it } from 'vitest';
import { bindingName, eventName, installWindowKeys } from '../../src/chrome/window-keys';

type Press = Partial<Pick<KeyboardEvent, 'key' | 'code' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'>> & {
  key: string;
};

const COMMANDS = [
  { id: 'tab.next', keys: 'Ctrl-Tab', moreKeys: ['Ctrl-PageDown'] },
  { id: 'tab.previous', keys: 'Ctrl-Shift-Tab', moreKeys: ['Ctrl-PageUp'] },
  { id: 'tab.number:3', keys: 'Alt-3' },
  { id: 'view.fontSizeUp', keys: 'Mod-=', moreKeys: ['Mod-+'] },
  { id: 'view.fontSizeDown', keys: 'Mod--' },
  { id: 'view.fontSizeReset', keys: 'Mod-0' },
  { id: 'go.symbol', keys: 'Mod-Shift-o' },
  { id: 'other.plain', keys: 'Mod-p' },
];

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  stop = null;
});

describe('keys that act anywhere in the window', () => {
  it.each<[string, Press, string | null]>([
    ['Ctrl+Tab', { key: 'Tab', ctrlKey: true }, 'tab.next'],
    ['Ctrl+Page Down', { key: 'PageDown', ctrlKey: true }, 'tab.next'],
    ['Ctrl+Shift+Tab', { key: 'Tab', ctrlKey: true, shiftKey: true }, 'tab.previous'],
    ['Ctrl+Page Up', { key: 'PageUp', ctrlKey: true }, 'tab.previous'],
    [
      'Ctrl+Shift+Tab as WebKitGTK names it',
      { key: 'Unidentified', code: 'Tab', ctrlKey: true, shiftKey: true },
      'tab.previous',
    ],
    ['Alt+3', { key: '3', altKey: true }, 'tab.number:3'],
    ['Ctrl+=', { key: '=', ctrlKey: true }, 'view.fontSizeUp'],
    ['Ctrl+Shift+= (Ctrl++)', { key: '+', ctrlKey: true, shiftKey: true }, 'view.fontSizeUp'],
    ['keypad plus with Ctrl', { key: '+', ctrlKey: true }, 'view.fontSizeUp'],
    ['Ctrl+-', { key: '-', ctrlKey: true }, 'view.fontSizeDown'],
    ['Ctrl+0', { key: '0', ctrlKey: true }, 'view.fontSizeReset'],
    // A shifted letter with Ctrl is its own key, not the letter alone.
    ['Ctrl+Shift+O', { key: 'O', ctrlKey: true, shiftKey: true }, 'go.symbol'],
    ['Ctrl+O', { key: 'o', ctrlKey: true }, null],
    ['Ctrl+Shift+P', { key: 'P', ctrlKey: true, shiftKey: true }, null],
    ['Ctrl+P', { key: 'p', ctrlKey: true }, 'other.plain'],
    ['Tab alone', { key: 'Tab' }, null],
    ['Alt+Tab', { key: 'Tab', altKey: true }, null],
    ['Ctrl+Alt+3', { key: '3', altKey: true, ctrlKey: true }, null],
    ['3 alone', { key: '3' }, null],
  ])('%s', (_name, press, expected) => {
    const ran: string[] = [];
    stop = installWindowKeys(window, COMMANDS, (id) => ran.push(id), false);
    const event = new KeyboardEvent('keydown', { ...press, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    expect(ran).toEqual(expected ? [expected] : []);
    expect(event.defaultPrevented).toBe(expected !== null);
  });

  it('leaves alone a key an editor already took', () => {
    const ran: string[] = [];
    stop = installWindowKeys(window, COMMANDS, (id) => ran.push(id), false);
    const event = new KeyboardEvent('keydown', { key: 'Tab', ctrlKey: true, bubbles: true, cancelable: true });
    document.body.addEventListener('keydown', (e) => e.preventDefault(), { once: true });
    document.body.dispatchEvent(event);
    expect(ran).toEqual([]);
  });

  it('names bindings and presses alike, with Mod as Command on a Mac', () => {
    expect(bindingName('Mod-Shift-Tab', false)).toBe('Ctrl-Shift-Tab');
    expect(bindingName('Mod--', true)).toBe('Meta--');
    expect(bindingName('Shift-Alt-F', false)).toBe('Alt-Shift-f');
    expect(eventName({ key: 'F', altKey: true, ctrlKey: false, metaKey: false, shiftKey: true })).toBe('Alt-Shift-f');
  });
});
