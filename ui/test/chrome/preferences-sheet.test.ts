// The preferences sheet: each control hands its setting over as the
// preferences type it, as soon as it changes; the keys stay on the card and
// Escape closes it.
import { afterEach, describe, expect, it } from 'vitest';
import { createPreferencesSheet, type PreferenceValues } from '../../src/chrome/preferences-sheet';

const values: PreferenceValues = {
  theme: 'night',
  fontFamily: '',
  fontSize: 15,
  tabSize: 4,
  insertSpaces: true,
  wrap: true,
  lineNumbers: true,
  spelling: true,
  autosave: false,
  reopenSession: true,
  math: true,
  pictureFolder: 'assets',
  focus: false,
  focusSentence: false,
  typewriter: false,
  sessionGoal: 0,
};

function makeSheet(offersSession = true) {
  const current = { ...values };
  const changes: Array<[string, unknown]> = [];
  let closed = 0;
  const sheet = createPreferencesSheet({
    parent: document.body,
    values: () => current,
    onChange: (field, value) => {
      changes.push([field, value]);
      (current as Record<string, unknown>)[field] = value;
    },
    fontFamilies: async () => ['Hack', 'Fira Code'],
    offersSession,
    onClose: () => closed++,
  });
  const control = <T extends HTMLElement>(field: string) => sheet.element.querySelector<T>(`[data-pref="${field}"]`)!;
  return { sheet, current, changes, control, closes: () => closed };
}

const key = (name: string, shiftKey = false) =>
  document.dispatchEvent(new KeyboardEvent('keydown', { key: name, shiftKey, bubbles: true, cancelable: true }));

afterEach(() => document.body.replaceChildren());

describe('the preferences sheet', () => {
  it('shows the values when opened and hands each change over in its own type', async () => {
    const { sheet, changes, control } = makeSheet();
    sheet.open();
    await Promise.resolve();
    expect(sheet.element.hidden).toBe(false);
    expect(control<HTMLInputElement>('fontSize').value).toBe('15');
    expect(control<HTMLInputElement>('wrap').checked).toBe(true);
    expect([...control<HTMLSelectElement>('fontFamily').options].map((o) => o.value)).toEqual([
      '',
      'Hack',
      'Fira Code',
    ]);

    const set = (field: string, value: string | boolean, event = 'change') => {
      const c = control<HTMLInputElement>(field);
      if (typeof value === 'boolean') c.checked = value;
      else c.value = value;
      c.dispatchEvent(new Event(event));
    };
    set('theme', 'ink');
    set('fontFamily', 'Hack');
    set('fontSize', '1', 'input'); // half-typed: waits
    set('fontSize', '18', 'input');
    set('tabSize', '2');
    set('wrap', false);
    set('autosave', true);
    // A picture folder that would leave the document's folder is not taken.
    set('pictureFolder', '../elsewhere');
    expect(control<HTMLInputElement>('pictureFolder').value).toBe('assets');
    set('pictureFolder', ' img/shots/ ');
    set('typewriter', true);
    set('sessionGoal', '-3'); // no count of words: shown back as it was
    set('sessionGoal', '750');
    expect(changes).toEqual([
      ['theme', 'ink'],
      ['fontFamily', 'Hack'],
      ['fontSize', 18],
      ['tabSize', 2],
      ['wrap', false],
      ['autosave', true],
      ['pictureFolder', 'img/shots'],
      ['typewriter', true],
      ['sessionGoal', 750],
    ]);
    // Leaving the size field shows the size in force.
    set('fontSize', '99', 'input');
    control('fontSize').dispatchEvent(new Event('change'));
    expect(control<HTMLInputElement>('fontSize').value).toBe('18');
  });

  it('keeps Tab on the card, closes on Escape and gives the keys back', () => {
    const { sheet, control, closes } = makeSheet(false);
    sheet.open();
    expect(document.activeElement).toBe(control('theme'));
    expect(control('reopenSession')).toBeNull();
    key('Tab', true);
    expect(document.activeElement?.classList.contains('ne-prefs-close')).toBe(true);
    key('Tab', true);
    expect(document.activeElement).toBe(control('sessionGoal'));
    key('Tab');
    key('Tab');
    expect(document.activeElement).toBe(control('theme'));
    key('Escape');
    expect([sheet.isOpen(), sheet.element.hidden, closes()]).toEqual([false, true, 1]);
    // Keys after closing are the page's again.
    expect(key('Tab')).toBe(true);
  });
});
