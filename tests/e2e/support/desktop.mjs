// Acting as the user on the desktop under Xvfb: keys to the editor's window
// through the X server (so that GTK's menu accelerators see them), the native
// dialogs answered from the keyboard, typing into the editor, and what the
// page shows (tabs, editor text, toasts).
//
// There is no window manager under Xvfb: a window gets the keyboard only when
// it is given the focus explicitly, and a closed dialog gives it back to
// nobody. Every key therefore goes to a window that was focused just before.
import { execFileSync } from 'node:child_process';
import { By } from 'selenium-webdriver';
import { sleep, waitFor } from './app.mjs';

export function xdotool(...args) {
  return execFileSync('xdotool', args, { stdio: ['ignore', 'pipe', 'ignore'] }).toString().trim();
}

/** Ids of the visible windows whose name matches the pattern; none is not a failure. */
export function windowsNamed(pattern) {
  try {
    return xdotool('search', '--onlyvisible', '--name', pattern).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

const rootWindow = () => execFileSync('xwininfo', ['-root']).toString().match(/Window id: (0x[0-9a-f]+)/)[1];

/**
 * The desktop side of a launched editor. Call right after launch, while the
 * main window is the only one whose title ends in the product's name (it
 * shows the document's name first; message boxes carry the name too).
 */
export async function attachDesktop(app) {
  const ids = await waitFor(() => {
    const found = windowsNamed('Tolvane$');
    return found.length === 1 ? found : null;
  }, { what: 'the main window' });
  const main = ids[0];

  const desktop = {
    main,
    /** Gives the main window the keyboard. */
    focusMain() {
      xdotool('windowfocus', '--sync', main);
    },
    /** Key chords (xdotool names: ctrl+s, Return, Tab) to the main window, as typed. */
    async key(...chords) {
      desktop.focusMain();
      for (const chord of chords) {
        xdotool('key', chord);
        await sleep(60);
      }
    },
    /**
     * The window loses the focus to the desktop and gets it back, as when the
     * user comes back from another program. The pointer leaves the window
     * first: with the focus on the root, the window under the pointer would
     * keep the keyboard.
     */
    async refocus() {
      xdotool('mousemove', '1590', '1190');
      xdotool('windowfocus', '--sync', String(parseInt(rootWindow(), 16)));
      await sleep(200);
      desktop.focusMain();
      await sleep(200);
    },
    /** Waits for a dialog window named as given (a message box is named after the product). */
    async dialog(pattern = '^Tolvane$', timeout = 10000) {
      const found = await waitFor(() => windowsNamed(pattern).find((id) => id !== main) ?? null,
        { what: `a dialog named ${pattern}`, timeout });
      // A dialog is mapped a moment before it takes keys.
      await sleep(300);
      return found;
    },
    /** Answers a dialog with key chords, after giving it the keyboard; waits until it is gone. */
    async answer(id, ...chords) {
      xdotool('windowfocus', '--sync', id);
      for (const chord of chords) {
        xdotool('key', chord);
        await sleep(80);
      }
      await desktop.gone(id);
    },
    /** Types a text into a dialog (the file chooser's name field) and confirms it. */
    async typeAndConfirm(id, text) {
      xdotool('windowfocus', '--sync', id);
      xdotool('key', 'ctrl+a');
      xdotool('type', '--delay', '20', text);
      await sleep(300);
      xdotool('key', 'Return');
      await desktop.gone(id);
    },
    async gone(id, timeout = 10000) {
      await waitFor(() => !windowsNamed('.').includes(id), { what: `dialog ${id} to close`, timeout });
    },
    /** True while the main window is on screen. */
    running() {
      return windowsNamed('.').includes(main);
    },
    /** Windows on screen other than the main one. */
    dialogs() {
      return windowsNamed('.').filter((id) => id !== main);
    },
  };
  return desktop;
}

// ---- the page ----

/** Types into the editor that is shown (WebDriver key events, as key presses). */
export async function typeInEditor(app, text) {
  const content = await app.driver.findElement(By.css('.cm-editor:not([hidden]) .cm-content'));
  await content.sendKeys(text);
}

/** Text of the shown editor, line breaks as line feeds. */
export function editorText(app) {
  return app.exec(`
    const el = document.querySelector('.cm-editor:not([hidden]) .cm-content');
    const view = el?.cmTile?.root?.view;
    return view ? view.state.doc.toString() : null;`);
}

/** The tab strip: one "name" per tab, "*" for unsaved changes, ">" before the active one. */
export function tabs(app) {
  return app.exec(`return [...document.querySelectorAll('.ne-tab')].map((t) =>
    (t.dataset.active === 'true' ? '>' : '') + t.querySelector('.ne-tab-label').textContent +
    (t.querySelector('.ne-tab-dirty').hidden ? '' : '*'));`);
}

export async function waitTabs(app, expected, what = 'tabs') {
  const want = JSON.stringify(expected);
  let last;
  try {
    await waitFor(async () => JSON.stringify((last = await tabs(app))) === want, { what });
  } catch (e) {
    throw new Error(`${e.message}: wanted ${want}, last ${JSON.stringify(last)}`);
  }
}

/** Starts recording every toast the page shows, in order. */
export function recordToasts(app) {
  return app.exec(`
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const r of records) {
        const toast = r.target.nodeType === 1 ? r.target.closest('.ne-toast') : r.target.parentElement?.closest('.ne-toast');
        if (toast && r.type === 'childList' && toast.textContent) window.__toasts.push(toast.textContent);
      }
    }).observe(document.body, { childList: true, subtree: true });`);
}

export function toasts(app) {
  return app.exec('return window.__toasts');
}

export async function waitToast(app, pattern, what = `toast ${pattern}`) {
  const matches = (t) => (pattern instanceof RegExp ? pattern.test(t) : t === pattern);
  return waitFor(async () => (await toasts(app)).find(matches), { what });
}

/** Clicks a page element at its centre through the X server, then lets the page settle for `settleMs`. */
export async function clickElement(app, desktop, selector, settleMs = 150) {
  const at = await app.exec(`const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, inner: window.innerHeight };`, selector);
  const height = Number(/HEIGHT=(\d+)/.exec(xdotool('getwindowgeometry', '--shell', desktop.main))[1]);
  // The web view fills the window below the menu bar.
  const top = height - at.inner;
  desktop.focusMain();
  xdotool('mousemove', '--window', desktop.main, String(Math.round(at.x)), String(Math.round(top + at.y)), 'click', '1');
  await sleep(settleMs);
}
