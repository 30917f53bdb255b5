// The theme on screen: the root's data-theme, every editor's theme, the
// native window's colour, and the system scheme followed while the
// preference is `system`.
import type { Platform } from '../base/types';
import type { ThemeId, ThemePref } from '../editor/themes';
import type { Prefs } from './prefs';

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** Native window colours of the two themes; the page's first paint is night's. */
export const WINDOW_BACKGROUNDS: Readonly<Record<ThemeId, string>> = { night: '#15171c', ink: '#f5efe4' };

/** The theme on screen: `system` follows the dark-scheme query, light without one. */
export function resolvedTheme(theme: ThemePref, darkQuery: Pick<MediaQueryList, 'matches'> | null): ThemeId {
  if (theme === 'ink' || theme === 'night') return theme;
  return darkQuery?.matches ? 'night' : 'ink';
}

export interface ThemeTarget {
  prefs: Pick<Prefs, 'theme'>;
  /** "(prefers-color-scheme: dark)", or null where the page has no media queries. */
  darkQuery: MediaQueryList | null;
  platform: Pick<Platform, 'setWindowBackground'>;
  /** Every mounted editor. */
  editors(): Iterable<{ setTheme(theme: ThemeId): void }>;
  /** Carries `data-theme`; the page's root element unless given. */
  root?: HTMLElement;
}

export interface ThemeControl {
  resolvedTheme(): ThemeId;
  /** Paints the resolved theme: root attribute, editors, native window. */
  applyTheme(): void;
  /** Follows the system scheme while the preference is `system`; run after every theme change. */
  watchSystemTheme(): void;
}

export function createThemeControl(target: ThemeTarget): ThemeControl {
  let stopWatching: (() => void) | null = null;

  const current = () => resolvedTheme(target.prefs.theme, target.darkQuery);

  function applyTheme(): void {
    // The query is read afresh every time: a scheme switched while the window
    // was in the background is picked up at the next focus or resume even
    // when no change event arrived.
    const theme = current();
    (target.root ?? document.documentElement).dataset.theme = theme;
    for (const editor of target.editors()) editor.setTheme(theme);
    const paint = target.platform.setWindowBackground;
    if (paint) {
      try {
        paint(WINDOW_BACKGROUNDS[theme]).catch(() => {});
      } catch {
        // an unpainted window keeps its previous colour
      }
    }
  }

  function watchSystemTheme(): void {
    stopWatching?.();
    stopWatching = null;
    const query = target.darkQuery;
    if (target.prefs.theme !== 'system' || !query) return;
    // Inside the Linux host the query follows GTK's dark-theme preference.
    const onChange = () => applyTheme();
    if (typeof query.addEventListener === 'function') {
      query.addEventListener('change', onChange);
      stopWatching = () => query.removeEventListener('change', onChange);
    } else if (typeof query.addListener === 'function') {
      query.addListener(onChange);
      stopWatching = () => query.removeListener(onChange);
    }
  }

  return { resolvedTheme: current, applyTheme, watchSystemTheme };
}
