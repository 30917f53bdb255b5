// Helpers for crash-recovery tests of the real editor under Xvfb: the native
// GTK dialogs found and answered with xdotool, the editor process killed
// outright, and the snapshot slots read straight from prefs.json.
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { By } from 'selenium-webdriver';
import { waitFor } from './app.mjs';

export const SLOTS = 8;

function run(cmd, args) {
  try {
    return execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
  } catch {
    return '';
  }
}

const lines = (text) => text.split('\n').map((s) => s.trim()).filter(Boolean);

/** Visible top-level windows titled exactly `name`. */
export function windowsNamed(name = 'Tolvane') {
  return lines(run('xdotool', ['search', '--onlyvisible', '--name', `^${name}$`]));
}

function isDialog(id) {
  return run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).includes('_NET_WM_WINDOW_TYPE_DIALOG');
}

/** The editor's main window (the visible one that is not a dialog). */
export function mainWindow() {
  return windowsNamed().find((id) => !isDialog(id)) ?? null;
}

/** The one native message or question box on screen, or null. */
export function currentDialog() {
  return windowsNamed().find(isDialog) ?? null;
}

/** Waits for a native message or question box to show and gives its window id. */
export function waitForDialog({ timeout = 15000, what = 'a native dialog' } = {}) {
  return waitFor(() => currentDialog(), { timeout, interval: 100, what });
}

/**
 * Answers a box with real key presses. The boxes open with their default
 * button focused (Save, Restore), so Return takes it and Tab then Return
 * takes the button after it (Don't Save, Discard).
 */
export async function answerDialog(id, keys) {
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  for (const key of keys) execFileSync('xdotool', ['key', '--clearmodifiers', key]);
  await waitFor(() => !windowsNamed().includes(id), { timeout: 5000, what: 'the dialog to close' });
}

export const RESTORE = ['Return'];
export const DISCARD = ['Tab', 'Return'];
export const SAVE = ['Return'];
export const DONT_SAVE = ['Tab', 'Return'];

/** A key chord pressed in the main window, where the menu bar's accelerators live. */
export function pressInMainWindow(chord) {
  const id = mainWindow();
  if (!id) throw new Error('no main window on screen');
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', chord]);
}

/** The editor process: the browser that WebKitWebDriver started. */
export function editorPid(app) {
  const pids = lines(run('pgrep', ['-P', String(app.driverProc.pid)])).map(Number);
  if (pids.length !== 1) throw new Error(`expected one editor process, found ${pids.length}`);
  return pids[0];
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Kills the editor with SIGKILL, as a crash would end it, then the driver. */
export async function crash(app) {
  const pid = editorPid(app);
  process.kill(pid, 'SIGKILL');
  await waitFor(() => !isAlive(pid) || run('ps', ['-o', 'stat=', '-p', String(pid)]).startsWith('Z'),
    { what: 'the killed editor to end' });
  await app.close();
}

/** prefs.json as stored, or an empty record while it does not exist. */
export async function storeFile(sandbox) {
  try {
    return JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
  } catch (err) {
    if (err.code === 'ENOENT') return {};
    throw err;
  }
}

/** The eight snapshot slots as stored; an absent key reads as null. */
export async function snapshotSlots(sandbox) {
  const store = await storeFile(sandbox);
  return Array.from({ length: SLOTS }, (_, i) => store[`snap:${i}`] ?? null);
}

/** The stored snapshots, oldest first. */
export async function storedSnapshots(sandbox) {
  return (await snapshotSlots(sandbox)).filter(Boolean).sort((a, b) => a.savedAt - b.savedAt);
}

/** Waits until the stored snapshots satisfy `check`, and gives them. */
export function waitForSnapshots(sandbox, check, { timeout = 15000, what = 'the snapshots' } = {}) {
  return waitFor(async () => {
    const snaps = await storedSnapshots(sandbox);
    return check(snaps) ? snaps : null;
  }, { timeout, interval: 100, what });
}

/** Types into the editor on show, through real key events. */
export async function typeInEditor(app, text) {
  const content = await app.driver.findElement(By.css('.cm-editor:not([hidden]) .cm-content'));
  await content.sendKeys(text);
}

/** The page's clock, the one that stamps the snapshots. */
export function pageNow(app) {
  return app.exec('return Date.now()');
}

/** What the tab strip, the status bar and the visible editor show. */
export function pageState(app) {
  return app.exec(`
    const tabs = [...document.querySelectorAll('.ne-tab')].map((tab) => ({
      name: tab.querySelector('.ne-tab-label').textContent,
      active: tab.dataset.active === 'true',
      dirty: !tab.querySelector('.ne-tab-dirty').hidden,
    }));
    const status = (cls) => {
      const el = document.querySelector('.ne-statusbar .' + cls);
      return el && !el.hidden ? el.textContent : null;
    };
    const editor = document.querySelector('.cm-editor:not([hidden])');
    return {
      view: document.querySelector('.ne-shell').dataset.view,
      tabs,
      name: status('ne-name'),
      language: status('ne-language'),
      // Plain text only: Live hides markup, so tests type none.
      text: editor ? [...editor.querySelectorAll('.cm-line')].map((l) => l.textContent).join('\\n') : null,
      toasts: [...document.querySelectorAll('.ne-toast')].map((t) => t.textContent),
    };
  `);
}
