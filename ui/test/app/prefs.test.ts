import { describe, expect, it } from 'vitest';
import {
  addRecent,
  changeFontSize,
  createPreferenceActions,
  cycleTheme,
  defaultPrefs,
  loadPrefs,
  normalizePrefs,
  toggleWrap,
  updatePrefs,
  type PrefsEffects,
} from '../../src/app/prefs';
import { resolvedTheme } from '../../src/app/theme-control';
import type { KeyValueStore } from '../../src/base/types';
import type { ThemePref } from '../../src/editor/themes';
import type { Prefs } from '../../src/app/prefs';

/** A key-value store in memory that keeps values as JSON text, like the real ones. */
class MemoryStore implements KeyValueStore {
  readonly data = new Map<string, string>();
  writes = 0;
  failWrites = false;
  async get(key: string): Promise<unknown> {
    const text = this.data.get(key);
    return text === undefined ? null : JSON.parse(text);
  }
  async set(key: string, value: unknown): Promise<void> {
    if (this.failWrites) throw 'disk full';
    this.writes++;
    this.data.set(key, JSON.stringify(value));
  }
  stored(key = 'prefs'): unknown {
    const text = this.data.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}

const desktop = defaultPrefs(false);
const prefsWith = (fields: Partial<Prefs>, mobile = false): Prefs => ({ ...defaultPrefs(mobile), ...fields });

describe('normalizePrefs', () => {
  // stored value -> loaded record (desktop unless noted)
  const rows: Array<[string, unknown, Prefs, boolean?]> = [
    ['nothing', undefined, desktop],
    ['null', null, desktop],
    ['a list', [{ theme: 'ink' }], desktop],
    ['a number', 3, desktop],
    ['nothing, phone-sized', undefined, prefsWith({ lineNumbers: false, autosave: true }, true), true],
    ['an empty record', {}, prefsWith({ theme: 'system' })],
    ['theme ink', { theme: 'ink' }, prefsWith({ theme: 'ink' })],
    ['theme night', { theme: 'night' }, prefsWith({ theme: 'night' })],
    ['theme system', { theme: 'system' }, prefsWith({ theme: 'system' })],
    ['an unknown theme', { theme: 'dark' }, prefsWith({ theme: 'system' })],
    ['fontSize 10.4', { theme: 'ink', fontSize: 10.4 }, prefsWith({ theme: 'ink', fontSize: 11 })],
    ['fontSize 15.5', { theme: 'ink', fontSize: 15.5 }, prefsWith({ theme: 'ink', fontSize: 16 })],
    ['fontSize 30', { theme: 'ink', fontSize: 30 }, prefsWith({ theme: 'ink', fontSize: 24 })],
    ['fontSize as text', { theme: 'ink', fontSize: '16' }, prefsWith({ theme: 'ink', fontSize: 15 })],
    ['fontSize infinite', { theme: 'ink', fontSize: Infinity }, prefsWith({ theme: 'ink', fontSize: 15 })],
    ['fontSize NaN', { theme: 'ink', fontSize: NaN }, prefsWith({ theme: 'ink', fontSize: 15 })],
    [
      'booleans kept, others defaulted',
      { theme: 'ink', wrap: false, lineNumbers: 'no', autosave: true, math: 0 },
      prefsWith({ theme: 'ink', wrap: false, autosave: true }),
    ],
    [
      'booleans on a phone default to its values',
      { theme: 'ink', lineNumbers: 1, autosave: null },
      prefsWith({ theme: 'ink', lineNumbers: false, autosave: true }, true),
      true,
    ],
    [
      'recentFiles keeps only texts',
      { theme: 'ink', recentFiles: [3, null, 'a.md'] },
      prefsWith({ theme: 'ink', recentFiles: ['a.md'] }),
    ],
    ['recentFiles not a list', { theme: 'ink', recentFiles: 'a.md' }, prefsWith({ theme: 'ink' })],
    ['overrides to a number', { theme: 'ink', overrides: { '/x.c': 5 } }, prefsWith({ theme: 'ink' })],
    [
      'overrides keep text values',
      { theme: 'ink', overrides: { '/x.c': 'cpp', '/y': null, Untitled: 'python' } },
      prefsWith({ theme: 'ink', overrides: { '/x.c': 'cpp', Untitled: 'python' } }),
    ],
    ['overrides as a list', { theme: 'ink', overrides: ['cpp'] }, prefsWith({ theme: 'ink' })],
    [
      'writing modes and a session goal kept',
      { theme: 'ink', focus: true, focusSentence: true, typewriter: true, sessionGoal: 750 },
      prefsWith({ theme: 'ink', focus: true, focusSentence: true, typewriter: true, sessionGoal: 750 }),
    ],
    [
      'a session goal that is no count of words',
      { theme: 'ink', focus: 'yes', sessionGoal: -5 },
      prefsWith({ theme: 'ink' }),
    ],
    ['a session goal with a fraction', { theme: 'ink', sessionGoal: 2.5 }, prefsWith({ theme: 'ink' })],
    [
      'editor font, tab width and spaces kept',
      { theme: 'ink', fontFamily: 'Fira Code', tabSize: 2, insertSpaces: false },
      prefsWith({ theme: 'ink', fontFamily: 'Fira Code', tabSize: 2, insertSpaces: false }),
    ],
    [
      'a font name that would reach into the style rule, an odd tab width',
      { theme: 'ink', fontFamily: 'x"; color: red', tabSize: 5, insertSpaces: 'yes' },
      prefsWith({ theme: 'ink' }),
    ],
    ['a font that is not a name', { theme: 'ink', fontFamily: 7, tabSize: '4' }, prefsWith({ theme: 'ink' })],
    [
      'a picture folder kept',
      { theme: 'ink', pictureFolder: 'img/shots' },
      prefsWith({ theme: 'ink', pictureFolder: 'img/shots' }),
    ],
    ['the document folder itself', { theme: 'ink', pictureFolder: '' }, prefsWith({ theme: 'ink', pictureFolder: '' })],
    [
      'a picture folder out of the document folder',
      { theme: 'ink', pictureFolder: '../x' },
      prefsWith({ theme: 'ink' }),
    ],
  ];

  it.each(rows)('%s', (_label, stored, expected, mobile = false) => {
    expect(normalizePrefs(stored, mobile)).toEqual(expected);
  });

  it('keeps an override whose key is __proto__ as an entry', () => {
    const prefs = normalizePrefs(JSON.parse('{"overrides": {"__proto__": "python"}}'), false);
    expect(Object.keys(prefs.overrides)).toEqual(['__proto__']);
    expect(Object.getPrototypeOf(prefs.overrides)).toBe(Object.prototype);
  });

  it('gives every caller a fresh record', () => {
    const a = normalizePrefs(null, false);
    a.recentFiles.push('x');
    expect(normalizePrefs(null, false).recentFiles).toEqual([]);
  });
});

describe('loadPrefs', () => {
  it.each([
    ['nothing stored', undefined, desktop],
    ['a record', { theme: 'ink', fontSize: 20 }, prefsWith({ theme: 'ink', fontSize: 20 })],
    [
      'the JSON text of a record',
      JSON.stringify({ theme: 'ink', fontSize: 20 }),
      prefsWith({ theme: 'ink', fontSize: 20 }),
    ],
    ['text that is not JSON', '{"theme": "ink"', desktop],
  ])('%s', async (_label, stored, expected) => {
    const store = new MemoryStore();
    if (stored !== undefined) await store.set('prefs', stored);
    expect(await loadPrefs(store, false)).toEqual(expected);
  });
});

describe('addRecent', () => {
  const paths = (n: number) => Array.from({ length: n }, (_, i) => `/docs/f${i + 1}.md`);

  it('keeps the 20 most recent of 21 opened files, newest first', () => {
    const store = new MemoryStore();
    const prefs = defaultPrefs(false);
    for (const p of paths(21)) addRecent(store, prefs, p);
    expect(prefs.recentFiles).toEqual(paths(21).slice(1).reverse());
  });

  it('moves a path already listed to the front without dropping others', () => {
    const store = new MemoryStore();
    const prefs = prefsWith({ recentFiles: paths(20) });
    addRecent(store, prefs, '/docs/f20.md');
    expect(prefs.recentFiles).toEqual(['/docs/f20.md', ...paths(19)]);
  });

  it('compares paths exactly and saves the list', async () => {
    const store = new MemoryStore();
    const prefs = prefsWith({ recentFiles: ['/a/Notes.md', '/a/notes.md'] });
    addRecent(store, prefs, '/a/notes.md');
    expect(prefs.recentFiles).toEqual(['/a/notes.md', '/a/Notes.md']);
    await Promise.resolve();
    expect((store.stored() as Prefs).recentFiles).toEqual(['/a/notes.md', '/a/Notes.md']);
  });
});

describe('updatePrefs', () => {
  function effectsFor(prefs: Prefs, store = new MemoryStore()) {
    const ran: string[] = [];
    const effects: PrefsEffects = {
      store,
      prefs,
      applyFontSize: () => ran.push('fontSize'),
      applyTheme: () => ran.push('theme'),
      watchSystemTheme: () => ran.push('watch'),
      remountEditor: () => ran.push('remount'),
      applyFontFamily: () => ran.push('fontFamily'),
      applyMath: () => ran.push('math'),
    };
    return { effects, ran, store };
  }

  it.each<[string, (p: Prefs) => void, string[]]>([
    ['font size', (p) => (p.fontSize = 18), ['fontSize']],
    ['theme', (p) => (p.theme = 'ink'), ['theme', 'watch']],
    ['wrap', (p) => (p.wrap = false), ['remount']],
    ['line numbers', (p) => (p.lineNumbers = false), ['remount']],
    ['wrap and line numbers together', (p) => ((p.wrap = false), (p.lineNumbers = false)), ['remount']],
    ['editor font', (p) => (p.fontFamily = 'Hack'), ['fontFamily']],
    ['math', (p) => (p.math = false), ['math']],
    ['default indentation (taken by later documents)', (p) => ((p.tabSize = 2), (p.insertSpaces = false)), []],
    ['a value set to what it was', (p) => (p.theme = 'night'), []],
  ])('%s redoes only what depends on it and saves the whole record', async (_label, change, expected) => {
    const { effects, ran, store } = effectsFor(defaultPrefs(false));
    updatePrefs(effects, change);
    expect(ran).toEqual(expected);
    await Promise.resolve();
    expect(store.stored()).toEqual({ ...effects.prefs });
  });

  it('stores the record as it was at the call, and a failed save leaves the change in memory', async () => {
    const { effects, store } = effectsFor(defaultPrefs(false));
    updatePrefs(effects, (p) => (p.fontSize = 20));
    effects.prefs.fontSize = 12; // a later change without a save
    await Promise.resolve();
    expect((store.stored() as Prefs).fontSize).toBe(20);

    store.failWrites = true;
    expect(() => updatePrefs(effects, (p) => (p.wrap = false))).not.toThrow();
    await Promise.resolve();
    expect(effects.prefs.wrap).toBe(false);
  });
});

describe('setting commands', () => {
  function context(fields: Partial<Prefs> = {}) {
    const store = new MemoryStore();
    const prefs = prefsWith(fields);
    const toasts: string[] = [];
    const ctx = {
      prefs,
      toast: (text: string) => toasts.push(text),
      updatePrefs: (change: (p: Prefs) => void) =>
        updatePrefs(
          { store, prefs, applyFontSize() {}, applyTheme() {}, watchSystemTheme() {}, remountEditor() {} },
          change,
        ),
    };
    return { ctx, toasts, store };
  }

  it('toggling wrap twice restores it, with a toast for each new state', () => {
    const { ctx, toasts } = context({ wrap: true });
    toggleWrap(ctx);
    toggleWrap(ctx);
    expect(ctx.prefs.wrap).toBe(true);
    expect(toasts).toEqual(['Word wrap off', 'Word wrap on']);
  });

  it('keeping the sentence bright turns focus mode on; going back to the paragraph leaves it on', () => {
    const { ctx, toasts } = context();
    const actions = createPreferenceActions({ ...ctx, resolvedTheme: () => 'night' });
    actions.toggleFocusSentence!();
    expect([ctx.prefs.focus, ctx.prefs.focusSentence]).toEqual([true, true]);
    actions.toggleFocusSentence!();
    expect([ctx.prefs.focus, ctx.prefs.focusSentence]).toEqual([true, false]);
    actions.toggleFocus!();
    actions.setGoal!(500);
    expect([ctx.prefs.focus, ctx.prefs.sessionGoal]).toEqual([false, 500]);
    expect(toasts).toEqual([
      'Focus mode keeps the current sentence bright',
      'Focus mode keeps the current paragraph bright',
      'Focus mode off',
      'Session goal: 500 words',
    ]);
  });

  it.each([
    [24, +1, 24, 0],
    [11, -1, 11, 0],
    [15, +1, 16, 1],
    [15, -1, 14, 1],
  ])('font size %i by %i gives %i (%i writes) and always shows the size', async (from, step, to, writes) => {
    const { ctx, toasts, store } = context({ fontSize: from });
    changeFontSize(ctx, step);
    await Promise.resolve();
    expect(ctx.prefs.fontSize).toBe(to);
    expect(store.writes).toBe(writes);
    expect(toasts).toEqual([`Font size ${to}`]);
  });

  it.each<[ThemePref, boolean, ThemePref]>([
    ['night', true, 'ink'],
    ['night', false, 'ink'],
    ['ink', true, 'night'],
    ['ink', false, 'night'],
    ['system', true, 'ink'],
    ['system', false, 'night'],
  ])('cycleTheme from %s with a dark scheme %s sets %s', (theme, dark, expected) => {
    const { ctx } = context({ theme });
    cycleTheme({
      updatePrefs: ctx.updatePrefs,
      resolvedTheme: () => resolvedTheme(ctx.prefs.theme, { matches: dark }),
    });
    expect(ctx.prefs.theme).toBe(expected);
  });
});
