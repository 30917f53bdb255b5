// The preferences record: loaded once, repaired field by field, then shared
// and mutated in place by everyone who reads it; every change is written back
// whole under one key.
import { strings } from '../base/strings';
import type { Encoding, KeyValueStore } from '../base/types';
import { isEncoding } from '../base/encodings';
import type { PreferenceActions } from '../chrome/commands';
import type { ThemeId, ThemePref } from '../editor/themes';
import { clampFontSize } from '../editor/font-size';
import { DEFAULT_PICTURE_FOLDER, isPictureFolder } from '../base/picture-names';

export interface Prefs {
  theme: ThemePref;
  fontSize: number;
  /** The editor's font family; empty for the style sheet's own stack. */
  fontFamily: string;
  /** Indentation of documents whose text and language show none. */
  tabSize: number;
  insertSpaces: boolean;
  wrap: boolean;
  lineNumbers: boolean;
  autosave: boolean;
  math: boolean;
  /** Where pasted and dropped pictures go, relative to the document; '' for its own folder. */
  pictureFolder: string;
  /** The files open at quit come back at the next start. */
  reopenSession: boolean;
  /** Markdown and plain text are spell-checked. */
  spelling: boolean;
  /** Read shows the headings' outline beside the article. */
  readOutline: boolean;
  /** Focus mode dims all but the caret's paragraph, or its sentence. */
  focus: boolean;
  focusSentence: boolean;
  /** Typewriter mode keeps the caret's line in the middle of the window. */
  typewriter: boolean;
  /** Words to write in a session, shown in the status bar; 0 for none. */
  sessionGoal: number;
  recentFiles: string[];
  overrides: Record<string, string>;
  /** The encoding a path was reopened in, which later opens use; absent until one is chosen. */
  encodings?: Record<string, Encoding>;
}

export const PREFS_KEY = 'prefs';
export const DEFAULT_FONT_SIZE = 15;
export const MAX_RECENT_FILES = 20;
export const DEFAULT_TAB_SIZE = 4;
const TAB_SIZES = [2, 3, 4, 8];

/** A family name that can go into a style rule as it is, quoted. */
export function isFamilyName(value: unknown): value is string {
  return typeof value === 'string' && /^[\w .-]{1,64}$/.test(value);
}

export function defaultPrefs(mobile: boolean): Prefs {
  return {
    theme: 'night',
    fontSize: DEFAULT_FONT_SIZE,
    fontFamily: '',
    tabSize: DEFAULT_TAB_SIZE,
    insertSpaces: true,
    wrap: true,
    lineNumbers: !mobile,
    autosave: mobile,
    math: true,
    pictureFolder: DEFAULT_PICTURE_FOLDER,
    reopenSession: true,
    spelling: true,
    readOutline: false,
    focus: false,
    focusSentence: false,
    typewriter: false,
    sessionGoal: 0,
    recentFiles: [],
    overrides: {},
  };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/** Any stored value to a valid record: a field that does not fit takes its default. */
export function normalizePrefs(value: unknown, mobile: boolean): Prefs {
  const prefs = defaultPrefs(mobile);
  if (!isPlainObject(value)) return prefs;

  prefs.theme = value.theme === 'ink' || value.theme === 'night' ? value.theme : 'system';

  const size = value.fontSize;
  // Math.round rounds halves up, as wanted (15.5 -> 16).
  prefs.fontSize =
    typeof size === 'number' && Number.isFinite(size) ? clampFontSize(Math.round(size)) : DEFAULT_FONT_SIZE;

  if (isFamilyName(value.fontFamily)) prefs.fontFamily = value.fontFamily.trim();
  if (typeof value.tabSize === 'number' && TAB_SIZES.includes(value.tabSize)) prefs.tabSize = value.tabSize;

  for (const field of [
    'insertSpaces',
    'wrap',
    'lineNumbers',
    'autosave',
    'math',
    'reopenSession',
    'spelling',
    'readOutline',
    'focus',
    'focusSentence',
    'typewriter',
  ] as const) {
    const flag = value[field];
    if (typeof flag === 'boolean') prefs[field] = flag;
  }

  if (isPictureFolder(value.pictureFolder)) prefs.pictureFolder = value.pictureFolder;
  const goal = value.sessionGoal;
  if (typeof goal === 'number' && Number.isInteger(goal) && goal >= 0 && goal < 1e6) prefs.sessionGoal = goal;

  if (Array.isArray(value.recentFiles)) {
    prefs.recentFiles = value.recentFiles.filter((entry): entry is string => typeof entry === 'string');
  }

  if (isPlainObject(value.overrides)) {
    // fromEntries defines own members, so even a key "__proto__" stays an entry.
    prefs.overrides = Object.fromEntries(
      Object.entries(value.overrides).filter((entry): entry is [string, string] => typeof entry[1] === 'string'),
    );
  }

  if (isPlainObject(value.encodings)) {
    prefs.encodings = Object.fromEntries(
      Object.entries(value.encodings).filter(
        (entry): entry is [string, Encoding] => typeof entry[1] === 'string' && isEncoding(entry[1]),
      ),
    );
  }
  return prefs;
}

/** Reads the stored record; a JSON text holding it is accepted too. */
export async function loadPrefs(store: KeyValueStore, mobile: boolean): Promise<Prefs> {
  let stored = await store.get(PREFS_KEY);
  if (typeof stored === 'string') {
    try {
      stored = JSON.parse(stored);
    } catch {
      stored = null;
    }
  }
  return normalizePrefs(stored, mobile);
}

/**
 * Writes the record as it is at the moment of the call. Nobody waits for it
 * and a failure is not reported: the record in memory keeps the change.
 */
export function savePrefs(store: KeyValueStore, prefs: Prefs): Promise<void> {
  const copy: Prefs = {
    theme: prefs.theme,
    fontSize: prefs.fontSize,
    fontFamily: prefs.fontFamily,
    tabSize: prefs.tabSize,
    insertSpaces: prefs.insertSpaces,
    wrap: prefs.wrap,
    lineNumbers: prefs.lineNumbers,
    autosave: prefs.autosave,
    math: prefs.math,
    pictureFolder: prefs.pictureFolder,
    reopenSession: prefs.reopenSession,
    spelling: prefs.spelling,
    readOutline: prefs.readOutline,
    focus: prefs.focus,
    focusSentence: prefs.focusSentence,
    typewriter: prefs.typewriter,
    sessionGoal: prefs.sessionGoal,
    recentFiles: [...prefs.recentFiles],
    overrides: { ...prefs.overrides },
  };
  if (prefs.encodings) copy.encodings = { ...prefs.encodings };
  try {
    return store.set(PREFS_KEY, copy).catch(() => {});
  } catch {
    return Promise.resolve();
  }
}

/** What a change of the settings has to redo; given by the start-up. */
export interface PrefsEffects {
  store: KeyValueStore;
  prefs: Prefs;
  applyFontSize(): void;
  applyTheme(): void;
  watchSystemTheme(): void;
  /** Rebuilds the active editor, whose wrap and line numbers are fixed when it is made. */
  remountEditor(): void;
  /** Turns the spell check of every editor on or off. */
  applySpelling?(): void;
  /** Shows or hides the outline beside the article. */
  applyReadOutline?(): void;
  /** Focus and typewriter modes, to every editor. */
  applyWritingModes?(): void;
  /** The status bar, for the session goal. */
  applyGoal?(): void;
  /** Sets the editors' font family. */
  applyFontFamily?(): void;
  /** Shows the article again, with or without typeset math. */
  applyMath?(): void;
}

/** The one way for commands to change settings. */
export function updatePrefs(effects: PrefsEffects, change: (prefs: Prefs) => void): void {
  const { prefs } = effects;
  const before = {
    fontSize: prefs.fontSize,
    theme: prefs.theme,
    wrap: prefs.wrap,
    lineNumbers: prefs.lineNumbers,
    spelling: prefs.spelling,
    readOutline: prefs.readOutline,
    writing: [prefs.focus, prefs.focusSentence, prefs.typewriter].join(),
    sessionGoal: prefs.sessionGoal,
    fontFamily: prefs.fontFamily,
    math: prefs.math,
  };
  change(prefs);
  if (prefs.fontSize !== before.fontSize) effects.applyFontSize();
  if (prefs.theme !== before.theme) {
    effects.applyTheme();
    effects.watchSystemTheme();
  }
  if (prefs.wrap !== before.wrap || prefs.lineNumbers !== before.lineNumbers) effects.remountEditor();
  if (prefs.spelling !== before.spelling) effects.applySpelling?.();
  if (prefs.readOutline !== before.readOutline) effects.applyReadOutline?.();
  if ([prefs.focus, prefs.focusSentence, prefs.typewriter].join() !== before.writing) effects.applyWritingModes?.();
  if (prefs.sessionGoal !== before.sessionGoal) effects.applyGoal?.();
  if (prefs.fontFamily !== before.fontFamily) effects.applyFontFamily?.();
  if (prefs.math !== before.math) effects.applyMath?.();
  void savePrefs(effects.store, prefs);
}

/** The part of the command context that the setting commands use. */
export interface PrefsCommandContext {
  prefs: Prefs;
  updatePrefs(change: (prefs: Prefs) => void): void;
  toast(text: string): void;
}

export function toggleWrap(ctx: PrefsCommandContext): void {
  const wrap = !ctx.prefs.wrap;
  ctx.updatePrefs((p) => {
    p.wrap = wrap;
  });
  ctx.toast(wrap ? strings.app.wrapOn : strings.app.wrapOff);
}

export function toggleLineNumbers(ctx: PrefsCommandContext): void {
  const lineNumbers = !ctx.prefs.lineNumbers;
  ctx.updatePrefs((p) => {
    p.lineNumbers = lineNumbers;
  });
  ctx.toast(lineNumbers ? strings.app.lineNumbersOn : strings.app.lineNumbersOff);
}

/** A switch of the preferences record, with the toasts that say where it stands now. */
function toggleFlag(
  ctx: PrefsCommandContext,
  field: 'reopenSession' | 'spelling' | 'readOutline' | 'focus' | 'focusSentence' | 'typewriter',
  on: string,
  off: string,
): void {
  const value = !ctx.prefs[field];
  ctx.updatePrefs((p) => {
    p[field] = value;
  });
  ctx.toast(value ? on : off);
}

/** Steps the font size within its bounds; the toast shows the size even when it stays. */
export function changeFontSize(ctx: PrefsCommandContext, step: number): void {
  const size = clampFontSize(ctx.prefs.fontSize + step);
  if (size !== ctx.prefs.fontSize) {
    ctx.updatePrefs((p) => {
      p.fontSize = size;
    });
  }
  ctx.toast(strings.app.fontSize(size));
}

/** Back to the default size; the toast shows it even when nothing changed. */
export function resetFontSize(ctx: PrefsCommandContext): void {
  if (ctx.prefs.fontSize !== DEFAULT_FONT_SIZE) {
    ctx.updatePrefs((p) => {
      p.fontSize = DEFAULT_FONT_SIZE;
    });
  }
  ctx.toast(strings.app.fontSize(DEFAULT_FONT_SIZE));
}

/**
 * Switches to the explicit opposite of what is on screen. It never returns to
 * `system`; only the theme menu's "System" entry chooses that.
 */
export function cycleTheme(ctx: { updatePrefs(change: (prefs: Prefs) => void): void; resolvedTheme(): ThemeId }): void {
  const next: ThemeId = ctx.resolvedTheme() === 'night' ? 'ink' : 'night';
  ctx.updatePrefs((p) => {
    p.theme = next;
  });
}

/** Puts a path first in the recent files, once, keeping the 20 most recent. */
export function addRecent(store: KeyValueStore, prefs: Prefs, path: string): void {
  addRecents(store, prefs, [path]);
}

/** Several files opened together, the last one the most recent; one write of the store. */
export function addRecents(store: KeyValueStore, prefs: Prefs, paths: readonly string[]): void {
  if (paths.length === 0) return;
  const list = prefs.recentFiles;
  // In place: the chrome and the palette read this very list.
  const newest = [...new Set([...paths].reverse())].slice(0, MAX_RECENT_FILES);
  const taken = new Set(newest);
  const rest = list.filter((p) => !taken.has(p));
  list.splice(0, list.length, ...newest, ...rest);
  if (list.length > MAX_RECENT_FILES) list.length = MAX_RECENT_FILES;
  void savePrefs(store, prefs);
}

/** The setting commands over one preferences record, as the command table reaches them. */
export function createPreferenceActions(ctx: PrefsCommandContext & { resolvedTheme(): ThemeId }): PreferenceActions {
  return {
    toggleWrap: () => toggleWrap(ctx),
    toggleLineNumbers: () => toggleLineNumbers(ctx),
    toggleReopenSession: () => toggleFlag(ctx, 'reopenSession', strings.app.reopenOn, strings.app.reopenOff),
    toggleSpelling: () => toggleFlag(ctx, 'spelling', strings.app.spellingOn, strings.app.spellingOff),
    toggleReadOutline: () => toggleFlag(ctx, 'readOutline', strings.app.outlineOn, strings.app.outlineOff),
    changeFontSize: (step) => changeFontSize(ctx, step),
    resetFontSize: () => resetFontSize(ctx),
    cycleTheme: () => cycleTheme(ctx),
    setTheme: (theme) =>
      ctx.updatePrefs((p) => {
        p.theme = theme;
      }),
    toggleFocus: () => toggleFlag(ctx, 'focus', strings.app.focusOn, strings.app.focusOff),
    // Keeping the sentence bright means focus mode too; back to the paragraph, it stays on.
    toggleFocusSentence: () => {
      const sentence = !ctx.prefs.focusSentence;
      ctx.updatePrefs((p) => {
        p.focusSentence = sentence;
        if (sentence) p.focus = true;
      });
      ctx.toast(sentence ? strings.app.focusSentence : strings.app.focusParagraph);
    },
    toggleTypewriter: () => toggleFlag(ctx, 'typewriter', strings.app.typewriterOn, strings.app.typewriterOff),
    setGoal: (words) => {
      ctx.updatePrefs((p) => {
        p.sessionGoal = words;
      });
      ctx.toast(words > 0 ? strings.app.goalSet(words) : strings.app.goalOff);
    },
  };
}
