// The preferences sheet: every setting on one modal card over the window.
// Each control changes its setting at once (the caller stores it and makes
// it take effect); nothing waits for a confirming button. Escape, the close
// button and a press on the backdrop close it; Tab stays inside.

import { strings } from '../base/strings';
import type { ThemePref } from '../editor/themes';
import { el, iconButton } from './shell/dom';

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

export const FONT_SIZE_MIN = 11;
export const FONT_SIZE_MAX = 24;
const TAB_SIZES = [2, 3, 4, 8];

type Control = HTMLInputElement | HTMLSelectElement;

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

  const controls = new Map<PreferenceField, Control>();
  let familyList: HTMLSelectElement | null = null;

  function section(heading: string): HTMLElement {
    const group = el(doc, 'section', 'ne-prefs-section');
    group.append(el(doc, 'h3', 'ne-prefs-heading', {}, heading));
    body.append(group);
    return group;
  }

  function row(group: HTMLElement, field: PreferenceField, label: string, control: Control, hint?: string): void {
    const id = `ne-pref-${field}`;
    control.id = id;
    control.dataset.pref = field;
    const line = el(
      doc,
      'div',
      `ne-prefs-row ne-prefs-row-${control instanceof HTMLInputElement ? control.type : 'select'}`,
    );
    const text = el(doc, 'label', 'ne-prefs-label', { for: id }, label);
    line.append(text, control);
    if (hint) {
      const note = el(doc, 'p', 'ne-prefs-hint', { id: `${id}-hint` }, hint);
      control.setAttribute('aria-describedby', note.id);
      line.append(note);
    }
    group.append(line);
    controls.set(field, control);
  }

  function select(choices: ReadonlyArray<readonly [string, string]>): HTMLSelectElement {
    const list = el(doc, 'select', 'ne-prefs-select');
    for (const [value, label] of choices) list.append(new Option(label, value));
    return list;
  }

  const check = (): HTMLInputElement => el(doc, 'input', 'ne-prefs-check', { type: 'checkbox' });

  const appearance = section(t.appearance);
  row(
    appearance,
    'theme',
    t.theme,
    select([
      ['system', t.themeSystem],
      ['ink', t.themeLight],
      ['night', t.themeDark],
    ]),
  );
  familyList = select([['', t.fontDefault]]);
  row(appearance, 'fontFamily', t.fontFamily, familyList);
  const size = el(doc, 'input', 'ne-prefs-number', {
    type: 'number',
    min: String(FONT_SIZE_MIN),
    max: String(FONT_SIZE_MAX),
    step: '1',
  });
  row(appearance, 'fontSize', t.fontSize, size);

  const editing = section(t.editor);
  row(editing, 'tabSize', t.tabSize, select(TAB_SIZES.map((n) => [String(n), String(n)] as const)), t.indentHint);
  row(editing, 'insertSpaces', t.insertSpaces, check());
  row(editing, 'wrap', t.wrap, check());
  row(editing, 'lineNumbers', t.lineNumbers, check());
  row(editing, 'spelling', t.spelling, check());

  const files = section(t.files);
  row(files, 'autosave', t.autosave, check(), t.autosaveHint);
  if (options.offersSession) row(files, 'reopenSession', t.reopenSession, check());

  const reading = section(t.reading);
  row(reading, 'math', t.math, check());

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
    const list = familyList!;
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
      if (Number.isFinite(n) && n >= FONT_SIZE_MIN && n <= FONT_SIZE_MAX) options.onChange('fontSize', n);
    } else if (field === 'tabSize') {
      options.onChange('tabSize', Number(control.value));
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
    options.onClose?.();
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
