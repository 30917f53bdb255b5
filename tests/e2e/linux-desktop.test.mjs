// The editor as a Linux desktop user meets it, through the X server: the
// window's title through a document's life, the window's size and state
// across two starts, the keys for tabs and text size, and the menu bar's
// items chosen from the keyboard. The menus are photographed open in both
// themes into tests/artifacts/menus/ for a look by eye.
//
// There is no window manager under Xvfb: a remembered maximised or full
// screen state is seen as the window's request for it (_NET_WM_STATE).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  makeSandbox,
  sleep,
  waitFor,
  clickElement,
  tabs,
  waitTabs,
  windowsNamed,
  xdotool,
  startApp,
  story,
} from './support/app.mjs';

const menus = path.join(artifacts, 'menus');

function windowName(id) {
  return xdotool('getwindowname', id);
}

async function waitTitle(desktop, expected, what = 'the window title') {
  let last;
  try {
    await waitFor(() => (last = windowName(desktop.main)) === expected, { what });
  } catch (e) {
    throw new Error(`${e.message}: wanted ${JSON.stringify(expected)}, last ${JSON.stringify(last)}`);
  }
}

const fontSize = (app) =>
  app.exec(
    `return getComputedStyle(document.querySelector('.ne-editor-area')).getPropertyValue('--ne-editor-font-size').trim()`,
  );

async function waitFontSize(app, expected, what) {
  let last;
  try {
    await waitFor(async () => (last = await fontSize(app)) === `${expected}px`, { what });
  } catch (e) {
    throw new Error(`${e.message}: last ${last}`);
  }
}

// ---------------------------------------------------------------------------
// The title

story(
  'the window title follows the document: opened, edited, saved, closed',
  {
    files: { 'notes.txt': 'notes\n' },
  },
  async ({ app, desktop, file }) => {
    await waitTitle(desktop, 'notes.txt \u2014 Tolvane', 'the opened file in the title');

    desktop.focusMain();
    await desktop.key('ctrl+End');
    xdotool('type', '--delay', '20', 'more');
    await waitTitle(desktop, '\u2022 notes.txt \u2014 Tolvane', 'the unsaved mark');

    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file('notes.txt'), 'utf8')) === 'notes\nmore', { what: 'the save' });
    await waitTitle(desktop, 'notes.txt \u2014 Tolvane', 'the mark gone after the save');

    // Closing it goes back to the recents screen and the bare name.
    await desktop.key('ctrl+w');
    await waitTitle(desktop, 'Tolvane', 'the recents screen');
    assert.equal(await app.exec('return document.querySelector(".ne-shell").dataset.view'), 'empty');
  },
);

// ---------------------------------------------------------------------------
// Keys

story(
  'tabs cycle with Ctrl+Tab and Ctrl+Page Down both ways, from the editor and from the reading view, and Alt+number picks one',
  {
    files: { 'a.txt': 'a\n', 'b.md': '# b\n', 'c.txt': 'c\n' },
  },
  async ({ app, desktop }) => {
    await waitTabs(app, ['a.txt', 'b.md', '>c.txt']);
    const steps = [
      ['ctrl+Tab', ['>a.txt', 'b.md', 'c.txt']],
      ['ctrl+Tab', ['a.txt', '>b.md', 'c.txt']],
      // Read on the Markdown tab: the keys act from the reading view too.
      ['ctrl+3', ['a.txt', '>b.md', 'c.txt']],
      ['ctrl+Page_Down', ['a.txt', 'b.md', '>c.txt']],
      ['ctrl+Page_Up', ['a.txt', '>b.md', 'c.txt']],
      ['ctrl+shift+Tab', ['>a.txt', 'b.md', 'c.txt']],
      ['ctrl+shift+Tab', ['a.txt', 'b.md', '>c.txt']],
      ['alt+2', ['a.txt', '>b.md', 'c.txt']],
      ['alt+1', ['>a.txt', 'b.md', 'c.txt']],
      ['alt+9', ['>a.txt', 'b.md', 'c.txt']],
      ['alt+3', ['a.txt', 'b.md', '>c.txt']],
    ];
    for (const [chord, expected] of steps) {
      await desktop.key(chord);
      await waitTabs(app, expected, `after ${chord}`);
    }
    // Nothing was typed into a document by the way.
    assert.deepEqual(await tabs(app), ['a.txt', 'b.md', '>c.txt']);
  },
);

story(
  'Ctrl+0, Ctrl++ with and without Shift, the keypad and Ctrl with the wheel set the text size',
  {
    files: { 'notes.txt': 'notes\n' },
    prefs: { fontSize: 20 },
  },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.txt']);
    await waitFontSize(app, 20, 'the stored size');
    const steps = [
      ['ctrl+0', 15],
      ['ctrl+plus', 16],
      ['ctrl+equal', 17],
      ['ctrl+KP_Add', 18],
      ['ctrl+minus', 17],
      ['ctrl+KP_Subtract', 16],
    ];
    for (const [chord, size] of steps) {
      await desktop.key(chord);
      await waitFontSize(app, size, `after ${chord}`);
    }
    // The wheel, one notch each way, with Ctrl held.
    desktop.focusMain();
    const geometry = xdotool('getwindowgeometry', '--shell', desktop.main);
    const [w, h] = [/WIDTH=(\d+)/, /HEIGHT=(\d+)/].map((re) => Number(re.exec(geometry)[1]));
    xdotool('mousemove', '--window', desktop.main, String(Math.round(w / 2)), String(Math.round(h / 2)));
    xdotool('keydown', 'ctrl');
    try {
      xdotool('click', '4');
      await waitFontSize(app, 17, 'a notch up');
      xdotool('click', '5');
      xdotool('click', '5');
      await waitFontSize(app, 15, 'two notches down');
    } finally {
      xdotool('keyup', 'ctrl');
    }
    await desktop.key('ctrl+0');
    await waitFontSize(app, 15, 'reset');
    const stored = JSON.parse(await readFile(app.sandbox.prefsFile, 'utf8'));
    assert.equal(stored.prefs.fontSize, 15);
    assert.equal(await app.exec('return window.__toasts.at(-1)'), 'Font size 15');
    // The editor kept its text: none of the keys typed into it.
    assert.deepEqual(await tabs(app), ['>notes.txt']);
  },
);

// ---------------------------------------------------------------------------
// The window's size and state

function netWmState(id) {
  return execFileSync('xprop', ['-id', id, '_NET_WM_STATE']).toString();
}

function innerSize(app) {
  return app.invoke('window.innerSize');
}

test('the window comes back at the size and state it was left in; a size too large for the screen gives the default', async () => {
  const sandbox = await makeSandbox('tolvane-window');
  const stateFile = path.join(sandbox.env.XDG_STATE_HOME, 'com.tolvane.app', 'window.json');
  const readState = async () => JSON.parse(await readFile(stateFile, 'utf8'));
  let ctx = null;
  try {
    // First start: the default size; the user resizes the window.
    ctx = await startApp({ sandbox, args: [] });
    assert.deepEqual(await innerSize(ctx.app), { width: 900, height: 640 });
    xdotool('windowsize', '--sync', ctx.desktop.main, '1000', '700');
    await waitFor(
      async () => {
        try {
          const s = await readState();
          return s.width === 1000 && s.height === 700 && !s.maximized;
        } catch {
          return false;
        }
      },
      { what: 'the new size written down' },
    );
    await ctx.app.close();

    // Second start: that size.
    ctx = await startApp({ sandbox, args: [] });
    assert.deepEqual(await innerSize(ctx.app), { width: 1000, height: 700 });
    await ctx.app.close();

    // Left maximised: the window asks to be maximised again, over the
    // remembered size. (Without a window manager under Xvfb the request is
    // the window's _NET_WM_STATE, which a window manager would act on.)
    await writeFile(stateFile, JSON.stringify({ width: 1000, height: 700, maximized: true, fullscreen: false }));
    ctx = await startApp({ sandbox, args: [] });
    assert.match(
      netWmState(ctx.desktop.main),
      /_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT/,
    );
    assert.deepEqual(await innerSize(ctx.app), { width: 1000, height: 700 });
    await ctx.app.close();

    // A size from a larger screen (this one is 1600x1200), full screen.
    await writeFile(stateFile, JSON.stringify({ width: 2400, height: 700, maximized: false, fullscreen: true }));
    ctx = await startApp({ sandbox, args: [] });
    assert.deepEqual(await innerSize(ctx.app), { width: 900, height: 640 });
    assert.match(netWmState(ctx.desktop.main), /_NET_WM_STATE_FULLSCREEN/);
  } finally {
    await ctx?.app.close();
    await sandbox.remove();
  }
});

// ---------------------------------------------------------------------------
// The menu bar

/** Opens the menu bar from the keyboard and walks to a menu: 0 File, 1 Edit, 2 Format, 3 View, 4 Window, 5 Help. */
async function openMenu(desktop, index) {
  desktop.focusMain();
  xdotool('key', 'F10');
  await sleep(300);
  for (let i = 0; i < index; i++) {
    xdotool('key', 'Right');
    await sleep(150);
  }
  await sleep(300);
}

/** The popup menus on screen other than the main window. */
function popups(desktop) {
  return windowsNamed('.').filter((id) => id !== desktop.main);
}

async function chooseFromMenu(desktop, index, downs) {
  await openMenu(desktop, index);
  for (let i = 0; i < downs; i++) {
    xdotool('key', 'Down');
    await sleep(80);
  }
  xdotool('key', 'Return');
  await sleep(300);
}

function shoot(name) {
  execFileSync('import', ['-window', 'root', path.join(menus, name)]);
}

/** How bright an open menu is in a photograph: the grey mean of a square inside it, 0 to 1. */
function menuBrightness(name) {
  const grey = execFileSync('convert', [
    path.join(menus, name),
    '-crop',
    '200x200+20+40',
    '-colorspace',
    'Gray',
    '-format',
    '%[fx:mean]',
    'info:',
  ]);
  return Number(String(grey));
}

story(
  'the menu bar: Open Recent opens a recent file, Find and Zoom In reach the page, About opens, Quit ends the program',
  async () => {
    const sandbox = await makeSandbox('tolvane-menus');
    const recent = path.join(sandbox.files, 'recent.md');
    await writeFile(recent, '# recent\n');
    await writeFile(path.join(sandbox.files, 'notes.txt'), 'notes\n');
    return { sandbox, files: {}, args: ['notes.txt'], prefs: { theme: 'night', recentFiles: [recent] } };
  },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.txt']);
    // A menu opens with nothing selected; Down skips separators. Open Recent is
    // File's third item, and its list opens to the right.
    await openMenu(desktop, 0);
    for (let i = 0; i < 3; i++) xdotool('key', 'Down');
    xdotool('key', 'Right');
    await sleep(300);
    // The list opens on its first entry, notes.txt (opened last); recent.md is next.
    xdotool('key', 'Down');
    xdotool('key', 'Return');
    await waitTabs(app, ['notes.txt', '>recent.md'], 'the recent file opened from the menu');

    // Edit: Find is the eighth item, after Copy as HTML.
    await chooseFromMenu(desktop, 1, 8);
    await waitFor(() => app.exec('return !!document.querySelector(".cm-editor:not([hidden]) .cm-search")'), {
      what: 'the search panel',
    });
    desktop.focusMain();
    await desktop.key('Escape');

    // View: Zoom In comes after the three modes.
    await chooseFromMenu(desktop, 3, 4);
    await waitFontSize(app, 16, 'Zoom In from the menu');

    // Help: About, after Keyboard Shortcuts.
    await chooseFromMenu(desktop, 5, 2);
    const about = await desktop.dialog('About Tolvane');
    await desktop.answer(about, 'Escape');

    // File: Quit is the last item, which Up reaches first.
    await openMenu(desktop, 0);
    xdotool('key', 'Up');
    await sleep(100);
    xdotool('key', 'Return');
    await waitFor(() => !desktop.running(), { what: 'the program to end' });
  },
);

for (const theme of ['night', 'ink']) {
  story(
    `the menus open in the ${theme} theme, photographed`,
    async () => {
      const sandbox = await makeSandbox('tolvane-menu-shots');
      await writeFile(path.join(sandbox.files, 'notes.md'), '# Notes\n\nSome text.\n');
      return {
        sandbox,
        files: {},
        args: ['notes.md'],
        prefs: { theme, recentFiles: [path.join(sandbox.files, 'notes.md')] },
      };
    },
    async ({ app, desktop }) => {
      await mkdir(menus, { recursive: true });
      await waitTabs(app, ['>notes.md']);
      await waitFor(() => app.exec('return document.documentElement.dataset.theme === arguments[0]', theme), {
        what: 'the theme',
      });
      const dark = theme === 'night';
      for (const [index, name] of [
        [0, 'file'],
        [1, 'edit'],
        [2, 'format'],
        [3, 'view'],
        [5, 'help'],
      ]) {
        await openMenu(desktop, index);
        if (name === 'file') {
          // Show Open Recent's list as well.
          for (let i = 0; i < 3; i++) xdotool('key', 'Down');
          xdotool('key', 'Right');
          await sleep(400);
        }
        assert.ok(popups(desktop).length > 0, `the ${name} menu is open`);
        shoot(`${theme}-${name}.png`);
        // A dark page gets dark menus: the popup's middle is dark, a light one light.
        xdotool('key', 'Escape');
        xdotool('key', 'Escape');
        xdotool('key', 'Escape');
        await sleep(200);
      }
      const mean = menuBrightness(`${theme}-view.png`);
      assert.ok(dark ? mean < 0.35 : mean > 0.65, `the open View menu is ${dark ? 'dark' : 'light'} (mean ${mean})`);
    },
  );
}

const click = (app, desktop, selector) => clickElement(app, desktop, selector, 300);

story(
  'after the dark theme was chosen, choosing System on a light desktop gives the light theme and light menus again',
  async () => {
    const sandbox = await makeSandbox('tolvane-system-theme');
    await writeFile(path.join(sandbox.files, 'notes.md'), '# Notes\n');
    return { sandbox, files: {}, args: ['notes.md'], prefs: { theme: 'night' } };
  },
  async ({ app, desktop }) => {
    await mkdir(menus, { recursive: true });
    await waitTabs(app, ['>notes.md']);
    assert.equal(await app.exec('return document.documentElement.dataset.theme'), 'night');
    await click(app, desktop, '.ne-overflow');
    await waitFor(() => app.exec('return !!document.querySelector("[role=menuitemradio]")'), {
      what: 'the overflow menu',
    });
    await click(app, desktop, '[role=menuitemradio]');
    // Xvfb's desktop has GTK's default, light theme.
    await waitFor(() => app.exec('return document.documentElement.dataset.theme === "ink"'), {
      what: 'the light theme',
    });
    await openMenu(desktop, 3);
    shoot('system-view.png');
    xdotool('key', 'Escape');
    xdotool('key', 'Escape');
    const mean = menuBrightness('system-view.png');
    assert.ok(mean > 0.65, `the View menu is light again (mean ${mean})`);
  },
);
