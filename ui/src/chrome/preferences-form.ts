// The controls of the preferences sheet, one row each, in their sections:
// a label, the control, and for a few a line saying what the setting does.

import { strings } from '../base/strings';
import type { PreferenceField } from './preferences-sheet';
import { MAX_FONT_SIZE, MIN_FONT_SIZE } from '../editor/font-size';
import { el } from './shell/dom';

const TAB_SIZES = [2, 3, 4, 8];

export type Control = HTMLInputElement | HTMLSelectElement;

export interface SettingsForm {
  controls: Map<PreferenceField, Control>;
  familyList: HTMLSelectElement;
  size: HTMLInputElement;
}

export function buildSettingsForm(body: HTMLElement, offersSession: boolean): SettingsForm {
  const doc = body.ownerDocument;
  const t = strings.preferences;
  const controls = new Map<PreferenceField, Control>();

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
  const familyList = select([['', t.fontDefault]]);
  row(appearance, 'fontFamily', t.fontFamily, familyList);
  const size = el(doc, 'input', 'ne-prefs-number', {
    type: 'number',
    min: String(MIN_FONT_SIZE),
    max: String(MAX_FONT_SIZE),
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
  if (offersSession) row(files, 'reopenSession', t.reopenSession, check());
  const folder = el(doc, 'input', 'ne-prefs-text', { type: 'text', spellcheck: 'false', placeholder: '' });
  row(files, 'pictureFolder', t.pictureFolder, folder, t.pictureFolderHint);

  const reading = section(t.reading);
  row(reading, 'math', t.math, check());

  const writing = section(t.writing);
  row(writing, 'focus', t.focus, check(), t.focusHint);
  row(writing, 'focusSentence', t.focusSentence, check());
  row(writing, 'typewriter', t.typewriter, check(), t.typewriterHint);
  const goal = el(doc, 'input', 'ne-prefs-number', { type: 'number', min: '0', max: '999999', step: '50' });
  row(writing, 'sessionGoal', t.sessionGoal, goal, t.sessionGoalHint);

  return { controls, familyList, size };
}
