// Key bindings as the user reads them. Bindings are written in CodeMirror's
// notation ("Mod-Shift-s"); a Mac shows them with the menu symbols (⇧⌘S),
// everything else spells them out (Ctrl+Shift+S).

const MAC_MODIFIERS: Readonly<Record<string, string>> = {
  Mod: '\u2318',
  Shift: '\u21e7',
  Alt: '\u2325',
  Ctrl: '\u2303',
};
const OTHER_MODIFIERS: Readonly<Record<string, string>> = { Mod: 'Ctrl', Shift: 'Shift', Alt: 'Alt', Ctrl: 'Ctrl' };

// Named keys as the keyboard's caps read them: Mac, elsewhere.
const KEY_NAMES: Readonly<Record<string, readonly [string, string]>> = {
  ArrowUp: ['\u2191', 'Up'],
  ArrowDown: ['\u2193', 'Down'],
  ArrowLeft: ['\u2190', 'Left'],
  ArrowRight: ['\u2192', 'Right'],
  PageUp: ['\u21de', 'Page Up'],
  PageDown: ['\u21df', 'Page Down'],
};

/**
 * Whether key labels use the Mac symbols: only on a Mac, and not on a
 * phone-sized screen (an iPad that reports "Macintosh" has no Command key
 * worth labelling).
 */
export function usesMacLabels(
  isMobile: boolean,
  userAgent: string | undefined = globalThis.navigator?.userAgent,
): boolean {
  return !isMobile && typeof userAgent === 'string' && userAgent.includes('Macintosh');
}

/** The display label of a key binding. */
export function formatKeys(keys: string, mac: boolean): string {
  // Every "-" separates, except a final one, which is the key itself: "Mod--".
  const pieces: string[] = [];
  let start = 0;
  for (let i = 0; i < keys.length - 1; i++) {
    if (keys[i] === '-') {
      pieces.push(keys.slice(start, i));
      start = i + 1;
    }
  }
  const last = keys.slice(start);
  const named = Object.hasOwn(KEY_NAMES, last) ? KEY_NAMES[last][mac ? 0 : 1] : last;
  const key = last.length === 1 ? last.toUpperCase() : named;
  const names = mac ? MAC_MODIFIERS : OTHER_MODIFIERS;
  const modifiers = pieces.map((m) => (Object.hasOwn(names, m) ? names[m] : m));
  // A Mac writes its modifiers in the menus' order, which is the reverse of ours.
  return mac ? modifiers.reverse().join('') + key : [...modifiers, key].join('+');
}
