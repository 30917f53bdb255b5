import { afterEach, describe, expect, it, vi } from 'vitest';
import { formatKeys, usesMacLabels } from '../../src/chrome/key-labels';
import { createShell } from '../../src/chrome/shell';

const MAC_UA = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const LINUX_UA = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

describe('formatKeys', () => {
  it.each([
    // binding, Mac, elsewhere
    ['Mod-o', '\u2318O', 'Ctrl+O'],
    ['Mod-Shift-s', '\u21e7\u2318S', 'Ctrl+Shift+S'],
    ['Mod-Shift-k', '\u21e7\u2318K', 'Ctrl+Shift+K'],
    ['Mod--', '\u2318-', 'Ctrl+-'],
    ['Mod-=', '\u2318=', 'Ctrl+='],
    ['Mod-1', '\u23181', 'Ctrl+1'],
    ['Ctrl-Alt-x', '\u2325\u2303X', 'Ctrl+Alt+X'],
    ['Shift-Alt-ArrowUp', '\u2325\u21e7\u2191', 'Shift+Alt+Up'],
    ['Ctrl-PageDown', '\u2303\u21df', 'Ctrl+Page Down'],
    ['Mod-?', '\u2318?', 'Ctrl+?'],
    ['Meta-a', 'MetaA', 'Meta+A'],
    ['F3', 'F3', 'F3'],
    ['-', '-', '-'],
  ])('%s reads %s on a Mac and %s elsewhere', (keys, mac, other) => {
    expect(formatKeys(keys, true)).toBe(mac);
    expect(formatKeys(keys, false)).toBe(other);
  });
});

describe('usesMacLabels', () => {
  it.each([
    [false, MAC_UA, true],
    [true, MAC_UA, false],
    [false, LINUX_UA, false],
    [false, 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', false],
  ])('phone-sized %s, user agent %s: %s', (mobile, ua, expected) => {
    expect(usesMacLabels(mobile, ua)).toBe(expected);
  });
});

describe('the top bar palette button', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.replaceChildren();
  });

  function paletteButtonText(): string | null {
    const root = document.createElement('div');
    document.body.appendChild(root);
    createShell({
      root,
      docs: { getActive: () => null },
      prefs: { fontSize: 15 },
      platform: { isMobile: false },
      onCommand() {},
    });
    return root.querySelector('.ne-palette')!.textContent;
  }

  it.each([
    [LINUX_UA, 'Ctrl+K'],
    [MAC_UA, '\u2318K'],
  ])('with user agent %s shows %s', (ua, label) => {
    vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(ua);
    expect(paletteButtonText()).toBe(label);
  });
});
