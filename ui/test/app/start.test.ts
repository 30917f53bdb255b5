import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startApp } from '../../src/app/start';
import { createBrowserPlatform } from '../../src/app/browser-platform';
import type { KeyValueStore, Platform } from '../../src/base/types';

class MemoryStore implements KeyValueStore {
  readonly data = new Map<string, string>();
  failReads: unknown = null;
  async get(key: string) {
    if (this.failReads !== null) throw this.failReads;
    const text = this.data.get(key);
    return text === undefined ? null : JSON.parse(text);
  }
  async set(key: string, value: unknown) {
    this.data.set(key, JSON.stringify(value));
  }
}

/** The browser platform over a store in memory, with the host's optional members recorded. */
function platformWith(store: MemoryStore) {
  const log: string[] = [];
  const platform: Platform = {
    ...createBrowserPlatform({ isMobile: false }),
    prefs: store,
    takeOpenWithFiles: async () => {
      log.push('take');
      return [];
    },
    showWindow: async () => void log.push('show'),
    setWindowBackground: async (color) => void log.push(`background ${color}`),
  };
  return { platform, log };
}

const root = () => document.documentElement;

describe('startApp', () => {
  beforeEach(() => {
    document.body.innerHTML = '<div id="app"></div>';
    delete root().dataset.ready;
    delete root().dataset.theme;
  });
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('builds the page from the stored preferences and marks it ready', async () => {
    const store = new MemoryStore();
    await store.set('prefs', { theme: 'ink', fontSize: 19, recentFiles: ['/home/me/plan.md'] });
    const { platform, log } = platformWith(store);
    await startApp({ platform });

    expect(root().dataset.ready).toBe('true');
    expect(root().dataset.theme).toBe('ink');
    const area = document.querySelector<HTMLElement>('.ne-editor-area')!;
    expect(area.style.getPropertyValue('--ne-editor-font-size')).toBe('19px');
    expect(area.querySelector('.ne-read-scroller')?.hasAttribute('hidden')).toBe(true);
    expect(area.querySelector('.ne-listing[aria-hidden="true"] > pre')).not.toBeNull();
    const badge = document.querySelector<HTMLElement>('.ne-statusbar > .ne-status.ne-readonly')!;
    expect(badge.textContent).toBe('Read-only (over 50 MB)');
    expect(badge.hidden).toBe(true);
    expect(document.querySelector('.ne-empty-recents')?.textContent).toContain('plan.md');
    expect(log).toEqual(['take', 'background #f5efe4', 'show']);
  });

  it('dispatches the chrome buttons: the overflow menu and its theme choice', async () => {
    const { platform, log } = platformWith(new MemoryStore());
    await startApp({ platform });
    expect(root().dataset.theme).toBe('night');

    document.querySelector<HTMLButtonElement>('.ne-overflow')!.click();
    await Promise.resolve();
    const menu = document.querySelector<HTMLElement>('.ne-menu')!;
    expect(menu.hidden).toBe(false);
    const light = [...menu.querySelectorAll<HTMLButtonElement>('.ne-menu-item')].find(
      (b) => b.textContent === 'Light',
    )!;
    light.click();
    await Promise.resolve();
    expect(root().dataset.theme).toBe('ink');
    expect(log).toContain('background #f5efe4');
    expect(menu.hidden).toBe(true);
  });

  it('starts with the defaults and says so when the preferences cannot be read', async () => {
    const store = new MemoryStore();
    store.failReads = 'store.load is not allowed';
    const { platform } = platformWith(store);
    await startApp({ platform });
    expect(root().dataset.ready).toBe('true');
    expect(root().dataset.theme).toBe('night');
    // A notice that stays: it is one of the start's messages, all of which are seen.
    expect(document.querySelector('.ne-notice .ne-notice-title')?.textContent).toBe(
      'Preferences could not be read: store.load is not allowed',
    );
  });

  it('stops without a mount element, before asking the window to show', async () => {
    document.body.innerHTML = '';
    const { platform, log } = platformWith(new MemoryStore());
    await expect(startApp({ platform })).rejects.toThrow('missing #app mount point');
    expect(root().dataset.ready).toBeUndefined();
    expect(log).toEqual([]);
  });
});
