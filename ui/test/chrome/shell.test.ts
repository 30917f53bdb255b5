import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createShell, type Shell } from '../../src/chrome/shell';
import { trackKeyboardInset } from '../../src/chrome/shell/keyboard-inset';
import type { StatusRecord } from '../../src/chrome/shell/status-bar';
import { countWords, createWordCounter } from '../../src/editor/word-counter';

type Active = { name: string; path: string | null } | null;

let root: HTMLElement;
let sent: string[];
let active: Active;
let onSent: (() => void) | null = null;
const realMatchMedia = window.matchMedia;

/** A page whose width can be changed across the 640 px query. */
function pageWidth(width: number) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  let matches = width <= 640;
  window.matchMedia = ((media: string) => ({
    media,
    get matches() {
      return matches;
    },
    addEventListener: (_: string, l: (event: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (event: { matches: boolean }) => void) => listeners.delete(l),
  })) as unknown as typeof window.matchMedia;
  return {
    resize(to: number) {
      const next = to <= 640;
      if (next === matches) return;
      matches = next;
      for (const l of listeners) l({ matches: next });
    },
  };
}

function makeShell(isMobile = false): Shell {
  return createShell({
    root,
    docs: { getActive: () => active },
    prefs: { fontSize: 17 },
    platform: { isMobile },
    onCommand: (id) => {
      sent.push(id);
      onSent?.();
    },
  });
}

const q = <T extends Element = HTMLElement>(selector: string) => root.querySelector<T & HTMLElement>(selector)!;
const status: StatusRecord = {
  name: 'notes.md',
  language: 'Markdown',
  line: 3,
  col: 7,
  words: 1,
  encoding: 'UTF-16 LE',
  eol: 'CRLF',
  indentation: 'Spaces: 4',
  mode: 'live',
};

beforeEach(() => {
  document.body.replaceChildren();
  root = document.createElement('div');
  root.id = 'app';
  root.textContent = 'loading';
  document.body.appendChild(root);
  sent = [];
  active = null;
  onSent = null;
  window.matchMedia = realMatchMedia;
});

afterEach(() => {
  window.matchMedia = realMatchMedia;
});

describe('shell creation', () => {
  it('replaces the mount contents and starts on the recents view', () => {
    const shell = makeShell();
    expect(root.children).toHaveLength(1);
    expect(shell.element.className).toBe('ne-shell');
    expect(shell.element.dataset).toMatchObject({
      view: 'empty',
      platform: 'desktop',
      layout: 'desktop',
      mode: 'source',
    });
    expect(shell.element.style.getPropertyValue('--ne-editor-font-size')).toBe('17px');
    expect(document.title).toBe('Tolvane');
    expect(shell.isShowingRecents()).toBe(true);
    // Start-up finds these three or refuses to go on.
    for (const sel of ['.ne-overflow', '.ne-editor-area', '.ne-statusbar', '.ne-mode']) expect(q(sel)).not.toBeNull();
    for (const sel of ['.ne-name', '.ne-language', '.ne-pos', '.ne-words', '.ne-encoding', '.ne-eol', '.ne-mode']) {
      expect(q(sel).hidden).toBe(true);
    }
  });

  it('sends the ids of its controls', () => {
    makeShell();
    for (const sel of ['.ne-back', '.ne-theme', '.ne-palette', '.ne-overflow', '.ne-language', '.ne-indent'])
      q(sel).click();
    for (const seg of root.querySelectorAll<HTMLElement>('.ne-mode-seg')) seg.click();
    expect(sent).toEqual([
      'recents.back',
      'view.theme',
      'palette.toggle',
      'menu.overflow',
      'lang.pick',
      'indent.pick',
      'mode.source',
      'mode.live',
      'mode.read',
    ]);
  });
});

describe('status bar', () => {
  const texts = () =>
    ['.ne-name', '.ne-language', '.ne-pos', '.ne-words', '.ne-encoding', '.ne-eol'].map((sel) =>
      q(sel).hidden ? null : q(sel).textContent,
    );

  it.each([
    [{}, ['notes.md', 'Markdown', 'Ln 3, Col 7', '1 word', 'UTF-16 LE', 'CRLF']],
    [{ words: 2 }, ['notes.md', 'Markdown', 'Ln 3, Col 7', '2 words', 'UTF-16 LE', 'CRLF']],
    [{ words: 0 }, ['notes.md', 'Markdown', 'Ln 3, Col 7', null, 'UTF-16 LE', 'CRLF']],
    [{ line: 0 }, ['notes.md', 'Markdown', null, '1 word', 'UTF-16 LE', 'CRLF']],
    [{ col: 0, name: '' }, [null, 'Markdown', null, '1 word', 'UTF-16 LE', 'CRLF']],
  ])('%j shows %j', (change, expected) => {
    const shell = makeShell();
    shell.renderEmptyState([]);
    expect(q('.ne-statusbar').hidden).toBe(true);
    shell.setStatus({ ...status, ...change });
    expect(q('.ne-statusbar').hidden).toBe(false);
    expect(texts()).toEqual(expected);
    expect(shell.element.dataset.mode).toBe('live');
  });

  it.each([
    [{ words: 340, prose: true }, ['340 words', '2 min read', null]],
    [{ words: 340, prose: false }, ['340 words', null, null]],
    [{ words: 340, selectedWords: 12, prose: true }, ['12 of 340 words', '1 min read', null]],
    [{ words: 1, selectedWords: 0, prose: true }, ['0 of 1 word', null, null]],
    [{ words: 340, sessionWords: 120, goal: 500 }, ['340 words', null, '120 / 500 this session']],
    [{ words: 340, sessionWords: 0, goal: 0 }, ['340 words', null, null]],
  ])('writing counts %j show %j', (change, expected) => {
    makeShell().setStatus({ ...status, ...change });
    expect(['.ne-words', '.ne-reading', '.ne-goal'].map((sel) => (q(sel).hidden ? null : q(sel).textContent))).toEqual(
      expected,
    );
  });

  it('shows how far the session goal is and sends its picker on a click', () => {
    makeShell().setStatus({ ...status, sessionWords: 600, goal: 500 });
    const goal = q('.ne-goal');
    expect(goal.style.getPropertyValue('--ne-goal-progress')).toBe('100%');
    expect(goal.hasAttribute('data-reached')).toBe(true);
    goal.click();
    expect(sent).toEqual(['view.goal']);
  });

  it('marks one mode segment and replays the fade only when the mode changes', () => {
    const shell = makeShell();
    const area = q('.ne-editor-area');
    shell.setMode('source');
    expect(area.classList.contains('ne-mode-fade')).toBe(false);
    shell.setMode('read');
    const fades = () => ['ne-mode-fade', 'ne-mode-fade-again'].filter((c) => area.classList.contains(c));
    expect(fades()).toEqual(['ne-mode-fade']);
    // The next change replays it under its second name, the one after under the first.
    shell.setMode('read');
    expect(fades()).toEqual(['ne-mode-fade']);
    shell.setMode('live');
    expect(fades()).toEqual(['ne-mode-fade-again']);
    shell.setMode('source');
    expect(fades()).toEqual(['ne-mode-fade']);
    shell.setMode('read');
    const segs = Array.from(root.querySelectorAll<HTMLElement>('.ne-mode-seg'));
    expect(
      segs.map((s) => [s.dataset.mode, s.getAttribute('aria-pressed'), s.classList.contains('ne-active')]),
    ).toEqual([
      ['source', 'false', false],
      ['live', 'false', false],
      ['read', 'true', true],
    ]);
    shell.setModeAvailable(true);
    expect(q('.ne-mode').hidden).toBe(false);
  });
});

describe('word counter', () => {
  it.each([
    ['', 0],
    [' \t\n ', 0],
    ['one', 1],
    ['  two  words ', 2],
    ['a\u00a0b\u3000c\ufeffd', 4],
    ['line\r\nbreaks\u2028and\ttabs', 4],
    ['ünïcödé — dash', 3],
  ])('%j has %i words', (text, count) => {
    expect(countWords(text)).toBe(count);
  });

  it('counts a document once until it is forgotten', () => {
    const counter = createWordCounter();
    let reads = 0;
    let text = 'a b';
    const read = () => (reads++, text);
    expect(counter.wordsFor('doc-1', read)).toBe(2);
    text = 'a b c';
    expect(counter.wordsFor('doc-1', read)).toBe(2);
    expect(reads).toBe(1);
    counter.forget('doc-1');
    expect(counter.wordsFor('doc-1', read)).toBe(3);
  });
});

describe('tab strip', () => {
  it('labels dirty tabs, marks the active one and switches to the editor view', () => {
    const shell = makeShell();
    shell.setTabs(
      [
        { id: 'doc-1', name: 'notes.md', dirty: true },
        { id: 'doc-2', name: 'main.py', dirty: false },
      ],
      'doc-2',
    );
    const tabs = Array.from(root.querySelectorAll<HTMLElement>('.ne-tab'));
    expect(tabs.map((t) => t.dataset.active)).toEqual(['false', 'true']);
    const label = tabs[0].querySelector<HTMLElement>('.ne-tab-label')!;
    expect(label.getAttribute('aria-label')).toBe('notes.md, unsaved changes');
    expect(label.title).toBe('notes.md, unsaved changes');
    expect(label.textContent).toBe('notes.md');
    expect(tabs.map((t) => t.querySelector<HTMLElement>('.ne-tab-dirty')!.hidden)).toEqual([false, true]);
    expect(tabs[1].querySelector('.ne-tab-close')!.getAttribute('aria-label')).toBe('Close main.py');
    expect(shell.element.dataset.view).toBe('editor');

    label.click();
    tabs[1].querySelector<HTMLElement>('.ne-tab-close')!.click();
    q('.ne-tab-new').click();
    expect(sent).toEqual(['tab.select:doc-1', 'file.close:doc-2', 'file.new']);
  });
});

describe('recents screen', () => {
  const seven = ['/d/a.md', '/d/b.md', '/d/c.md', '/d/d.md', '/d/e.md', '/d/f.md', '/d/g.md'];
  const names = () => Array.from(root.querySelectorAll('.ne-recent-name')).map((n) => n.textContent);
  const has = (sel: string) => root.querySelector(sel) !== null;

  it('shows the lockup, the first five recents and the drag hint on the desktop', () => {
    const shell = makeShell();
    shell.renderEmptyState(seven);
    expect(has('.ne-empty-lockup')).toBe(true);
    expect(names()).toEqual(['a.md', 'b.md', 'c.md', 'd.md', 'e.md']);
    expect(q('.ne-recent').title).toBe('/d/a.md');
    expect(q('.ne-empty-hint').textContent).toBe('or drag and drop a file here');
    expect(q('.ne-name').hidden).toBe(true);
    expect(shell.element.classList.contains('ne-has-recents')).toBe(false);
    q('.ne-recent').click();
    q('.ne-empty-open').click();
    q('.ne-empty-new').click();
    expect(sent).toEqual(['file.openRecent:/d/a.md', 'file.open', 'file.new']);
  });

  it.each([
    { isMobile: true, hint: 'Files you open copy into the app' },
    { isMobile: false, hint: 'or drag and drop a file here' },
  ])('narrow, no recents ($hint): lockup, two buttons and the hint', ({ isMobile, hint }) => {
    pageWidth(400);
    const shell = makeShell(isMobile);
    shell.renderEmptyState([]);
    expect(has('.ne-empty-lockup')).toBe(true);
    expect(root.querySelectorAll('.ne-empty-actions .ne-btn')).toHaveLength(2);
    expect(q('.ne-empty-hint').textContent).toBe(hint);
    expect(q('.ne-topbar-mobile .ne-name').textContent).toBe('Tolvane');
  });

  it('narrow with one recent file: only the heading and the list, and the shell shows history', () => {
    pageWidth(400);
    const shell = makeShell(true);
    shell.renderEmptyState(['/d/a.md']);
    expect(q('.ne-empty').className).toBe('ne-empty ne-empty-history');
    expect(Array.from(q('.ne-empty').children).map((n) => n.className)).toEqual([
      'ne-empty-heading',
      'ne-empty-recents',
    ]);
    expect(q('.ne-empty-heading').textContent).toBe('Recent files');
    expect(shell.element.classList.contains('ne-has-recents')).toBe(true);
  });

  it('rebuilds itself in the other variant when the page crosses 640 px', () => {
    const page = pageWidth(641);
    const shell = makeShell();
    expect(shell.element.dataset.layout).toBe('desktop');
    shell.renderEmptyState(['/d/a.md']);
    expect(has('.ne-empty-lockup')).toBe(true);

    page.resize(640);
    expect(shell.element.classList.contains('ne-mobile')).toBe(true);
    expect(shell.element.dataset.layout).toBe('mobile');
    expect(has('.ne-empty-lockup')).toBe(false);
    expect(has('.ne-empty-heading')).toBe(true);
    expect(Array.from(q('.ne-topbar-mobile').children).map((n) => n.className)).toEqual([
      'ne-status ne-name',
      'ne-mode',
    ]);

    page.resize(641);
    expect(has('.ne-empty-lockup')).toBe(true);
    const bar = Array.from(q('.ne-statusbar').children);
    expect(bar[0].className).toBe('ne-status ne-name');
    expect(bar[bar.length - 1].className).toBe('ne-mode');
  });

  it('does not rebuild the editor view when the layout changes', () => {
    const page = pageWidth(900);
    const shell = makeShell();
    shell.setTabs([{ id: 'doc-1', name: 'a.md', dirty: false }], 'doc-1');
    page.resize(500);
    expect(shell.element.dataset.view).toBe('editor');
  });

  it.each([
    { doc: null, hidden: true, label: 'Back to editor' },
    { doc: { name: 'Untitled', path: null }, hidden: false, label: 'Back to editor' },
    { doc: { name: 'a.md', path: '/d/a.md' }, hidden: true, label: 'Back to editor' },
  ])('back button on the recents screen with $doc', ({ doc, hidden, label }) => {
    active = doc;
    const shell = makeShell();
    shell.renderEmptyState([]);
    expect(q('.ne-back').hidden).toBe(hidden);
    expect(q('.ne-back').getAttribute('aria-label')).toBe(label);
    shell.resumeEditor();
    expect(shell.element.dataset.view).toBe(doc ? 'editor' : 'empty');
    if (doc) {
      expect(q('.ne-back').hidden).toBe(false);
      expect(q('.ne-back').title).toBe('Back to recents');
    }
  });

  it('brings the status bar back with the editor', () => {
    active = { name: 'Untitled', path: null };
    const shell = makeShell();
    shell.setStatus({ ...status, name: 'Untitled' });
    shell.renderEmptyState(['/d/a.md']);
    expect(q('.ne-statusbar').hidden).toBe(true);
    expect(q('.ne-name').hidden).toBe(true);
    shell.resumeEditor();
    expect(q('.ne-statusbar').hidden).toBe(false);
    expect(q('.ne-name').textContent).toBe('Untitled');
    expect(q('.ne-words').textContent).toBe('1 word');
  });
});

describe('new sheet', () => {
  it('opens on the button, focuses Open file, and Escape gives the focus back', () => {
    makeShell();
    const button = q('.ne-newfile');
    const sheet = q('#ne-newsheet');
    button.click();
    expect(sheet.hidden).toBe(false);
    expect(button.getAttribute('aria-expanded')).toBe('true');
    expect(document.activeElement).toBe(q('.ne-newsheet-primary'));
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(sheet.hidden).toBe(true);
    expect(button.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(button);
  });

  it('closes before sending an item, on a press outside, and when the tabs are rebuilt', () => {
    const shell = makeShell();
    const button = q('.ne-newfile');
    const sheet = q('#ne-newsheet');
    const seen: boolean[] = [];
    button.click();
    root
      .querySelectorAll<HTMLElement>('.ne-newsheet-item')[1]
      .dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(sheet.hidden).toBe(false);
    onSent = () => {
      seen.push(sheet.hidden === true);
    };
    root.querySelectorAll<HTMLElement>('.ne-newsheet-item')[1].click();
    expect(sent).toEqual(['file.new']);
    expect(seen).toEqual([true]);

    button.click();
    q('.ne-editor-area').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(sheet.hidden).toBe(true);

    button.click();
    shell.setTabs([], null);
    expect(sheet.hidden).toBe(true);
  });
});

describe('keyboard inset', () => {
  function fakeWindow(innerHeight: number, viewport: { height: number; offsetTop: number }) {
    const target = new EventTarget();
    const frames: Array<() => void> = [];
    const vv = Object.assign(new EventTarget(), viewport);
    const win = Object.assign(target, {
      innerHeight,
      visualViewport: vv,
      requestAnimationFrame: (cb: () => void) => frames.push(cb),
      cancelAnimationFrame: () => {},
    });
    return { win: win as unknown as Window, vv, frames };
  }

  it.each([
    [800, 500, 0, '300px', 'true'],
    [800, 499.6, 0, '300px', 'true'],
    [800, 799, 0, '0px', undefined],
    [800, 760, 40, '0px', undefined],
  ])('inner %i, viewport %f at %i: inset %s', (inner, height, top, inset, keyboard) => {
    const shell = document.createElement('div');
    trackKeyboardInset(shell, fakeWindow(inner, { height, offsetTop: top }).win);
    expect(shell.style.getPropertyValue('--ne-keyboard-inset')).toBe(inset);
    expect(shell.dataset.keyboard).toBe(keyboard);
  });

  it('measures at most once per frame and follows the keyboard down again', () => {
    const shell = document.createElement('div');
    const { win, vv, frames } = fakeWindow(800, { height: 800, offsetTop: 0 });
    const stop = trackKeyboardInset(shell, win);
    vv.height = 450;
    vv.dispatchEvent(new Event('resize'));
    vv.dispatchEvent(new Event('scroll'));
    win.dispatchEvent(new Event('orientationchange'));
    expect(frames).toHaveLength(1);
    expect(shell.dataset.keyboard).toBeUndefined();
    frames.shift()!();
    expect(shell.style.getPropertyValue('--ne-keyboard-inset')).toBe('350px');
    expect(shell.dataset.keyboard).toBe('true');
    vv.height = 800;
    vv.dispatchEvent(new Event('resize'));
    frames.shift()!();
    expect(shell.dataset.keyboard).toBeUndefined();
    stop();
    vv.dispatchEvent(new Event('resize'));
    expect(frames).toHaveLength(0);
  });
});
