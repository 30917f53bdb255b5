// The preferences sheet over the live preferences record: each control goes
// through the one way settings change, so it is stored and applied at once.
import { createPreferencesSheet, type PreferencesSheet, type PreferenceValues } from '../chrome/preferences-sheet';
import type { Platform } from '../base/types';
import type { Prefs } from './prefs';

// Monospace families the editor may be set in; only the installed ones are
// offered where the host can tell.
const FAMILIES = [
  'DejaVu Sans Mono',
  'Liberation Mono',
  'Noto Sans Mono',
  'Ubuntu Mono',
  'Cascadia Mono',
  'JetBrains Mono',
  'Fira Code',
  'Fira Mono',
  'Source Code Pro',
  'Hack',
  'Inconsolata',
  'IBM Plex Mono',
  'Roboto Mono',
  'Menlo',
  'Consolas',
];

export interface PreferencesPanelOptions {
  parent: HTMLElement;
  prefs: Prefs;
  platform: Pick<Platform, 'fontFamilies'>;
  updatePrefs(change: (prefs: Prefs) => void): void;
  offersSession: boolean;
  onClose(): void;
}

export function createPreferencesPanel(options: PreferencesPanelOptions): PreferencesSheet {
  const { prefs, platform } = options;
  let installed: Promise<readonly string[]> | null = null;
  return createPreferencesSheet({
    parent: options.parent,
    values: (): PreferenceValues => ({
      theme: prefs.theme,
      fontFamily: prefs.fontFamily,
      fontSize: prefs.fontSize,
      tabSize: prefs.tabSize,
      insertSpaces: prefs.insertSpaces,
      wrap: prefs.wrap,
      lineNumbers: prefs.lineNumbers,
      spelling: prefs.spelling,
      autosave: prefs.autosave,
      reopenSession: prefs.reopenSession,
      math: prefs.math,
      pictureFolder: prefs.pictureFolder,
      focus: prefs.focus,
      focusSentence: prefs.focusSentence,
      typewriter: prefs.typewriter,
      sessionGoal: prefs.sessionGoal,
    }),
    onChange: (field, value) =>
      options.updatePrefs((p) => {
        (p as unknown as Record<string, unknown>)[field] = value;
      }),
    fontFamilies: () =>
      (installed ??= platform.fontFamilies ? platform.fontFamilies(FAMILIES) : Promise.resolve(FAMILIES)),
    offersSession: options.offersSession,
    onClose: options.onClose,
  });
}
