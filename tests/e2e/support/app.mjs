// The end-to-end tests' one helper module. It launches the real editor under
// WebKitWebDriver with its own HOME and XDG folders and gives tests a few
// plain operations on it; then it acts as the user on the desktop under Xvfb.
import { execFileSync, spawn } from 'node:child_process';
import { copyFile, cp, mkdtemp, mkdir, rm, stat, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from 'node:test';
import { Builder, By } from 'selenium-webdriver';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const binary = process.env.TOLVANE_BINARY ?? path.join(root, 'build/tolvane');
export const artifacts = path.join(root, 'tests/artifacts');

export async function makeSandbox(name = 'tolvane') {
  const dir = await mkdtemp(path.join(tmpdir(), `${name}-`));
  const home = path.join(dir, 'home');
  const env = {
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_RUNTIME_DIR: path.join(dir, 'run'),
  };
  for (const d of Object.values(env)) await mkdir(d, { recursive: true, mode: 0o700 });
  const files = path.join(dir, 'files');
  await mkdir(files);
  return {
    dir,
    files,
    env,
    dataDir: path.join(env.XDG_DATA_HOME, 'com.tolvane.app'),
    prefsFile: path.join(env.XDG_DATA_HOME, 'com.tolvane.app', 'prefs.json'),
    async remove() {
      await rm(dir, { recursive: true, force: true });
    },
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

export async function waitFor(check, { timeout = 10000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`${what} not reached within ${timeout} ms`);
    await sleep(interval);
  }
}

async function waitForDriver(port, proc) {
  await waitFor(
    async () => {
      if (proc.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${proc.exitCode}`);
      try {
        const r = await fetch(`http://127.0.0.1:${port}/status`);
        return r.ok;
      } catch {
        return false;
      }
    },
    { timeout: 10000, what: 'WebKitWebDriver' },
  );
}

// Root passes every permission check. An editor that must meet them runs as
// an unprivileged user (nobody, present on every Debian system) owning the
// sandbox, with its own copy of the X cookie and its own session bus. The
// editor is copied into the sandbox, with its page extension beside it: the
// checkout may lie where that user cannot reach it.
export const unprivileged = { user: 'nobody', group: 'nogroup' };

async function dropTo(sandbox) {
  if (process.getuid() !== 0) return { command: [], env: {}, binary };
  const env = {};
  const own = path.join(sandbox.dir, 'bin', path.basename(binary));
  await mkdir(path.dirname(own));
  await copyFile(binary, own);
  const extensions = path.join(path.dirname(binary), 'web-extensions');
  if (await stat(extensions).catch(() => null))
    await cp(extensions, path.join(path.dirname(own), 'web-extensions'), { recursive: true });
  const locale = path.join(path.dirname(binary), 'locale');
  if (await stat(locale).catch(() => null))
    await cp(locale, path.join(path.dirname(own), 'locale'), { recursive: true });
  if (process.env.XAUTHORITY) {
    env.XAUTHORITY = path.join(sandbox.dir, 'Xauthority');
    await copyFile(process.env.XAUTHORITY, env.XAUTHORITY);
  }
  execFileSync('chown', ['-R', `${unprivileged.user}:${unprivileged.group}`, sandbox.dir]);
  const command = [
    'setpriv',
    `--reuid=${unprivileged.user}`,
    `--regid=${unprivileged.group}`,
    '--clear-groups',
    'dbus-run-session',
    '--',
  ];
  return { command, env, binary: own };
}

// Starts the editor with the given arguments (files to open, extra switches);
// with unprivilegedUser, as the unprivileged user above; with program, that
// program in its place (a wrapper that watches how the editor ends).
export async function launch({
  args = [],
  sandbox,
  cwd,
  env = {},
  waitReady = true,
  unprivilegedUser = false,
  program,
} = {}) {
  sandbox ??= await makeSandbox();
  const port = await freePort();
  const drop = unprivilegedUser ? await dropTo(sandbox) : { command: [], env: {}, binary: program ?? binary };
  const driverCommand = [...drop.command, 'WebKitWebDriver', `--port=${port}`];
  const driverProc = spawn(driverCommand[0], driverCommand.slice(1), {
    cwd: cwd ?? sandbox.files,
    env: { ...process.env, ...sandbox.env, ...drop.env, ...env },
    stdio: ['ignore', 'ignore', process.env.TOLVANE_E2E_VERBOSE ? 'inherit' : 'ignore'],
    detached: true,
  });
  let driver;
  try {
    await waitForDriver(port, driverProc);
    driver = await withTimeout(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'tolvane',
          'webkitgtk:browserOptions': { binary: drop.binary, args: ['--automation', ...args] },
        })
        .build(),
      30000,
      'WebDriver session',
    );
  } catch (e) {
    try {
      process.kill(-driverProc.pid, 'SIGKILL');
    } catch {}
    throw e;
  }
  const app = {
    driver,
    sandbox,
    driverProc,
    // Calls the host through the page's bridge; resolves {ok, value} or {ok:false, error}.
    async call(name, args) {
      return driver.executeAsyncScript(
        `const [n, a, done] = arguments;
         window.__TOLVANE__.invoke(n, a).then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: e, type: typeof e }));`,
        name,
        args ?? null,
      );
    },
    async invoke(name, args) {
      const r = await app.call(name, args);
      if (!r.ok) throw new Error(`${name} failed: ${r.error}`);
      return r.value;
    },
    exec(script, ...rest) {
      return driver.executeScript(script, ...rest);
    },
    async waitReady(timeout = 20000) {
      await waitFor(() => driver.executeScript('return document.documentElement.dataset.ready === "true"'), {
        timeout,
        what: 'data-ready',
      });
    },
    // Ends the session; the host closes with it. Kills what is left.
    async close() {
      try {
        await withTimeout(driver.quit(), 10000, 'quit');
      } catch {}
      try {
        process.kill(-driverProc.pid, 'SIGKILL');
      } catch {}
    },
  };
  if (waitReady) {
    try {
      await app.waitReady();
    } catch (e) {
      await app.close();
      throw e;
    }
  }
  return app;
}

// ---- the desktop ----
//
// Acting as the user on the desktop under Xvfb: keys to the editor's window
// through the X server (so that GTK's menu accelerators see them), the native
// dialogs answered from the keyboard, typing into the editor, and what the
// page shows (tabs, editor text, toasts).
//
// There is no window manager under Xvfb: a window gets the keyboard only when
// it is given the focus explicitly, and a closed dialog gives it back to
// nobody. Every key therefore goes to a window that was focused just before.

export function xdotool(...args) {
  return execFileSync('xdotool', args, { stdio: ['ignore', 'pipe', 'ignore'] })
    .toString()
    .trim();
}

/** Ids of the visible windows whose name matches the pattern; none is not a failure. */
export function windowsNamed(pattern) {
  try {
    return xdotool('search', '--onlyvisible', '--name', pattern).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

const rootWindow = () =>
  execFileSync('xwininfo', ['-root'])
    .toString()
    .match(/Window id: (0x[0-9a-f]+)/)[1];

/**
 * The desktop side of a launched editor. Call right after launch, while the
 * main window is the only one whose title ends in the product's name (it
 * shows the document's name first; message boxes carry the name too), not
 * counting the main windows of other instances given in `besides`.
 */
export async function attachDesktop(app, { besides = [] } = {}) {
  const ids = await waitFor(
    () => {
      const found = windowsNamed('Tolvane$').filter((id) => !besides.includes(id));
      return found.length === 1 ? found : null;
    },
    { what: 'the main window' },
  );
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
      // A dialog is mapped a moment before it takes keys; and a window seen
      // only for a moment (one on its way out) is not the one to answer, so
      // the answer goes to a window still on screen after that moment.
      const deadline = Date.now() + timeout;
      for (;;) {
        const found = await waitFor(() => windowsNamed(pattern).find((id) => id !== main) ?? null, {
          what: `a dialog named ${pattern}`,
          timeout: Math.max(1, deadline - Date.now()),
        });
        await sleep(300);
        if (windowsNamed(pattern).includes(found)) return found;
      }
    },
    /** Answers a dialog with key chords, after giving it the keyboard; waits until it is gone. */
    async answer(id, ...chords) {
      // The pointer is left wherever an earlier test dropped it; it is moved
      // off the dialogs, and a modifier an earlier test left down is lifted
      // for each chord (a Shift would turn Tab round).
      xdotool('mousemove', '1590', '1190');
      xdotool('windowfocus', '--sync', id);
      for (const chord of chords) {
        xdotool('key', '--clearmodifiers', chord);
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

/**
 * The editor launched on a fresh sandbox (or the one given): `files` (name →
 * text) written into its folder, `prefs` in its store file, opened with
 * `args` (the files' names, relative to the sandbox folder, by default) and
 * `env` added to its environment;
 * its toasts recorded and its desktop side attached.
 */
export async function startApp({ name = 'tolvane', sandbox, files = {}, args = Object.keys(files), prefs, env } = {}) {
  sandbox ??= await makeSandbox(name);
  for (const [file, text] of Object.entries(files)) await writeFile(path.join(sandbox.files, file), text);
  if (prefs) {
    await mkdir(path.dirname(sandbox.prefsFile), { recursive: true });
    await writeFile(sandbox.prefsFile, JSON.stringify({ prefs }));
  }
  const app = await launch({ sandbox, args, env });
  await recordToasts(app);
  const desktop = await attachDesktop(app);
  return { app, desktop, sandbox, file: (file) => path.join(sandbox.files, file) };
}

/** Closes an editor from `startApp` and removes its sandbox. */
export async function stopApp({ app, sandbox }) {
  await app.close();
  await sandbox.remove();
}

/**
 * A test with an editor of its own from `startApp`, stopped however the test
 * ends. `options` are `startApp`'s, or a function that makes them.
 */
export function story(name, options, body) {
  test(name, async () => {
    const ctx = await startApp(typeof options === 'function' ? await options() : options);
    try {
      await body(ctx);
    } finally {
      await stopApp(ctx);
    }
  });
}

// ---- the screen ----

/** The pixel at (x, y) of the whole X screen, as "#rrggbb". */
export function screenPixel(x, y) {
  const out = execFileSync('import', ['-silent', '-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  return String(out)
    .match(/#[0-9A-F]{6}/i)[0]
    .toLowerCase();
}

/** Where a window (the first one named "Tolvane" by default) stands on the screen. */
export function windowOrigin(id = windowsNamed('^Tolvane$')[0]) {
  const geo = xdotool('getwindowgeometry', '--shell', id);
  return { x: Number(geo.match(/X=(\d+)/)[1]), y: Number(geo.match(/Y=(\d+)/)[1]) };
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
    const view = el ? window.__tolvaneTest.editorView(el) : null;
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

/** Opens the palette with Ctrl+K, types `title` through the X server and runs the first match with Return. */
export async function runPaletteCommand(app, desktop, title) {
  await desktop.key('ctrl+k');
  await waitFor(() => app.exec(`return !!document.querySelector('.ne-palette-overlay:not([hidden]) input')`), {
    what: 'the palette',
  });
  xdotool('type', '--delay', '20', title);
  await sleep(200);
  await desktop.key('Return');
}

/** Moves the X pointer over a page element's centre (for a click or the wheel). */
export async function pointAtElement(app, desktop, selector) {
  const at = await app.exec(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, inner: window.innerHeight };`,
    selector,
  );
  const height = Number(/HEIGHT=(\d+)/.exec(xdotool('getwindowgeometry', '--shell', desktop.main))[1]);
  // The web view fills the window below the menu bar.
  const top = height - at.inner;
  desktop.focusMain();
  xdotool('mousemove', '--window', desktop.main, String(Math.round(at.x)), String(Math.round(top + at.y)));
}

/** Clicks a page element at its centre through the X server, then lets the page settle for `settleMs`. */
export async function clickElement(app, desktop, selector, settleMs = 150) {
  await pointAtElement(app, desktop, selector);
  xdotool('click', '1');
  await sleep(settleMs);
}
