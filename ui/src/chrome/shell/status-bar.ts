// The status bar: the document's name, language, cursor position, word
// count, indentation, encoding and line endings; language, indentation,
// encoding and line endings are buttons that pick another. Empty fields are
// hidden.

import { encodingName } from '../../base/encodings';
import { strings } from '../../base/strings';
import type { ViewMode } from '../../base/types';
import { button, el, keepFocus, setText } from './dom';

export interface StatusRecord {
  name: string;
  language: string;
  line: number;
  col: number;
  words: number;
  encoding: string;
  eol: string;
  /** "Spaces: 4" or "Tab Width: 8". */
  indentation: string;
  mode: ViewMode;
  /** The words of the selection, or null without one. */
  selectedWords?: number | null;
  /** Words added in this session, and the session's goal (0 for none). */
  sessionWords?: number;
  goal?: number;
  /** A text to read (Markdown, plain text): its reading time is shown. */
  prose?: boolean;
}

/** Words a minute, read aloud in the head. */
export const READING_SPEED = 230;

// The status bar keeps its short name for the form with a byte-order mark.
const SHORT_LABELS: Record<string, string> = { 'utf-8-bom': 'UTF-8 BOM' };

export function encodingLabel(encoding: string): string {
  return SHORT_LABELS[encoding] ?? encodingName(encoding);
}

/** The style a save writes; for mixed breaks, that they are mixed and what they become. */
export function eolLabel(eol: string, mixed = false): string {
  const style = eol === 'crlf' ? 'CRLF' : 'LF';
  return mixed ? strings.chrome.mixedEol(style) : style;
}

export interface StatusBar {
  element: HTMLElement;
  /** The name field, which the narrow layout moves into the top bar. */
  name: HTMLElement;
  /** Fills the fields from `status` (all but the mode, which the mode switch shows). */
  setFields(status: StatusRecord): void;
}

export function createStatusBar(doc: Document, onCommand: (id: string) => void): StatusBar {
  const t = strings.chrome;
  const statusbar = el(doc, 'footer', 'ne-statusbar', { 'aria-label': t.statusBar, 'data-region': 'status' });
  const nameEl = el(doc, 'span', 'ne-status ne-name');
  const languageEl = button(doc, 'ne-status ne-language', { title: t.changeLanguage });
  languageEl.addEventListener('click', () => onCommand('lang.pick'));
  languageEl.addEventListener('mousedown', keepFocus);
  const posEl = el(doc, 'span', 'ne-status ne-pos');
  const wordsEl = el(doc, 'span', 'ne-status ne-words');
  const encodingEl = button(doc, 'ne-status ne-encoding', { title: t.changeEncoding });
  encodingEl.addEventListener('click', () => onCommand('enc.pick'));
  encodingEl.addEventListener('mousedown', keepFocus);
  const eolEl = button(doc, 'ne-status ne-eol', { title: t.changeLineEndings });
  eolEl.addEventListener('click', () => onCommand('eol.pick'));
  eolEl.addEventListener('mousedown', keepFocus);
  const indentEl = button(doc, 'ne-status ne-indent', { title: t.changeIndentation });
  indentEl.addEventListener('click', () => onCommand('indent.pick'));
  indentEl.addEventListener('mousedown', keepFocus);
  const readingEl = el(doc, 'span', 'ne-status ne-reading');
  const goalEl = button(doc, 'ne-status ne-goal', { title: t.changeGoal });
  goalEl.addEventListener('click', () => onCommand('view.goal'));
  goalEl.addEventListener('mousedown', keepFocus);
  const fields = [nameEl, languageEl, posEl, wordsEl, readingEl, goalEl, indentEl, encodingEl, eolEl];
  for (const item of fields) item.hidden = true;
  statusbar.append(...fields);

  function setFields(status: StatusRecord): void {
    setText(nameEl, status.name);
    setValue(languageEl, status.language, t.statusLanguage);
    setText(posEl, status.line > 0 && status.col > 0 ? t.position(status.line, status.col) : '');
    const selected = status.selectedWords ?? null;
    setText(
      wordsEl,
      selected !== null && status.words > 0
        ? t.selectedWords(selected, status.words)
        : status.words > 0
          ? t.words(status.words)
          : '',
    );
    const minutes = Math.ceil((selected ?? status.words) / READING_SPEED);
    setText(readingEl, status.prose && minutes > 0 ? t.readingTime(minutes) : '');
    const goal = status.goal ?? 0;
    const written = status.sessionWords ?? 0;
    setValue(goalEl, goal > 0 ? t.goalProgress(written, goal) : '', t.statusGoal);
    goalEl.style.setProperty(
      '--ne-goal-progress',
      `${Math.min(100, Math.round((written / Math.max(goal, 1)) * 100))}%`,
    );
    goalEl.toggleAttribute('data-reached', goal > 0 && written >= goal);
    setValue(indentEl, status.indentation, t.statusIndentation);
    setValue(encodingEl, status.encoding, t.statusEncoding);
    setValue(eolEl, status.eol, t.statusLineEndings);
  }

  return { element: statusbar, name: nameEl, setFields };
}

/** A picker button says its current value to a screen reader; its tooltip says what it does. */
function setValue(node: HTMLElement, value: string, spoken: (value: string) => string): void {
  setText(node, value);
  if (value) node.setAttribute('aria-label', spoken(value));
}
