// The preferences sheet: every setting on one modal card over the window.
// Each control changes its setting at once (the caller stores it and makes
// it take effect); nothing waits for a confirming button. Escape, the close
// button and a press on the backdrop close it; Tab stays inside.

import { strings } from '../base/strings';
import type { ThemePref } from '../editor/themes';
import { el, iconButton } from './shell/dom';
import { MAX_FONT_SIZE, MIN_FONT_SIZE } from '../editor/font-size';
import { buildSettingsForm, type Control } from './preferences-form';
import { isPictureFolder } from '../base/picture-names';

/** The settings the sheet shows, as the preferences hold them. */
export interface PreferenceValues {
  theme: ThemePref;
  fontFamily: string;
  fontSize: number;
  tabSize: number;
  insertSpaces: boolean;
  wrap: boolean;
  lineNumbers: boolean;
  spelling: boolean;
  autosave: boolean;
  reopenSession: boolean;
  math: boolean;
  pictureFolder: string;
  focus: boolean;
  focusSentence: boolean;
  typewriter: boolean;
  sessionGoal: number;
}

export type PreferenceField = keyof PreferenceValues;

export interface PreferencesSheetOptions {
  parent: HTMLElement;
  values(): PreferenceValues;
  /** One setting changed; the value is already of the field's type. */
  onChange<F extends PreferenceField>(field: F, value: PreferenceValues[F]): void;
  /** The font families offered beside the default, those installed first asked for. */
  fontFamilies(): Promise<readonly string[]>;
  /** Whether the session setting means anything here (a desktop host). */
  offersSession: boolean;
  /** Called once the sheet has closed, to give the keys back. */
  onClose?(): void;
}

export interface PreferencesSheet {
  open(): void;
  close(): void;
  toggle(): void;
  isOpen(): boolean;
  /** Shows the values again after a change made elsewhere (a key, the menu). */
  refresh(): void;
  element: HTMLElement;
}

export function createPreferencesSheet(options: PreferencesSheetOptions): PreferencesSheet {
  const doc = options.parent.ownerDocument;
  const t = strings.preferences;
  const backdrop = el(doc, 'div', 'ne-prefs-backdrop');
  backdrop.hidden = true;
  const card = el(doc, 'div', 'ne-prefs', {
    role: 'dialog',
    'aria-modal': 'true',
    'aria-labelledby': 'ne-prefs-title',
  });
  const header = el(doc, 'div', 'ne-prefs-header');
  const title = el(doc, 'h2', 'ne-prefs-title', { id: 'ne-prefs-title' }, t.title);
  const closeButton = iconButton(doc, 'ne-prefs-close', t.close, '\u00d7');
  header.append(title, closeButton);
  const body = el(doc, 'div', 'ne-prefs-body');
  card.append(header, body);
  backdrop.append(card);
  options.parent.append(backdrop);

  const { controls, familyList, size } = buildSettingsForm(body, options.offersSession);

  /** Puts the current values into the controls. */
  function fill(): void {
    const values = options.values();
    for (const [field, control] of controls) {
      const value = values[field];
      if (control instanceof HTMLInputElement && control.type === 'checkbox') control.checked = value === true;
      else control.value = String(value);
    }
  }

  async function offerFamilies(): Promise<void> {
    let families: readonly string[] = [];
    try {
      families = await options.fontFamilies();
    } catch {
      // the default stays on offer
    }
    const list = familyList;
    const current = options.values().fontFamily;
    const names = [...new Set([...families, ...(current ? [current] : [])])];
    list.replaceChildren(new Option(t.fontDefault, ''), ...names.map((name) => new Option(name, name)));
    list.value = current;
  }

  function read(field: PreferenceField, control: Control): void {
    if (control instanceof HTMLInputElement && control.type === 'checkbox') {
      options.onChange(field, control.checked as never);
    } else if (field === 'fontSize') {
      const n = Math.round(Number(control.value));
      // A half-typed number waits; the field shows the size in force when it is left.
      if (Number.isFinite(n) && n >= MIN_FONT_SIZE && n <= MAX_FONT_SIZE) options.onChange('fontSize', n);
    } else if (field === 'pictureFolder') {
      // A folder that cannot be used is not taken; the field shows the one in force.
      const folder = control.value.trim().replace(/^\/+|\/+$/g, '');
      if (isPictureFolder(folder)) options.onChange('pictureFolder', folder);
      control.value = options.values().pictureFolder;
    } else if (field === 'tabSize') {
      options.onChange('tabSize', Number(control.value));
    } else if (field === 'sessionGoal') {
      const n = Number(control.value);
      if (Number.isInteger(n) && n >= 0 && n < 1e6) options.onChange('sessionGoal', n);
      else control.value = String(options.values().sessionGoal);
    } else {
      options.onChange(field, control.value as never);
    }
  }

  for (const [field, control] of controls) {
    control.addEventListener(control === size ? 'input' : 'change', () => read(field, control));
  }
  size.addEventListener('change', () => {
    size.value = String(options.values().fontSize);
  });

  let opened = false;

  let returnFocus: Element | null = null;

  function focusables(): HTMLElement[] {
    return [closeButton, ...controls.values()];
  }

  function onKey(event: KeyboardEvent): void {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key !== 'Tab') return;
    // The keys stay on the card while it is open.
    const list = focusables();
    const at = list.indexOf(doc.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? list.length - 1 : at - 1) : at === list.length - 1 ? 0 : at + 1;
    event.preventDefault();
    list[next].focus();
  }

  function open(): void {
    if (opened) {
      focusables()[1]?.focus();
      return;
    }
    opened = true;
    // The focus goes back where it was when the sheet closes (a status-bar
    // button, a tab), or to the editor when it came from nowhere.
    returnFocus = doc.activeElement;
    fill();
    void offerFamilies();
    backdrop.hidden = false;
    doc.addEventListener('keydown', onKey, true);
    focusables()[1]?.focus();
  }

  function close(): void {
    if (!opened) return;
    opened = false;
    backdrop.hidden = true;
    doc.removeEventListener('keydown', onKey, true);
    const target = returnFocus;
    returnFocus = null;
    if (target instanceof HTMLElement && target !== doc.body && target.isConnected) target.focus();
    else options.onClose?.();
  }

  closeButton.addEventListener('click', close);
  backdrop.addEventListener('mousedown', (event) => {
    if (event.target === backdrop) close();
  });

  return {
    open,
    close,
    toggle: () => (opened ? close() : open()),
    isOpen: () => opened,
    refresh: () => {
      if (opened) fill();
    },
    element: backdrop,
  };
}
