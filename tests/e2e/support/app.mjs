// Launches the real editor under WebKitWebDriver with its own HOME and XDG
// folders, and gives tests a few plain operations on it.
import { execFileSync, spawn } from 'node:child_process';
import { copyFile, mkdtemp, mkdir, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';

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
    async remove() { await rm(dir, { recursive: true, force: true }); },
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
  const timeout = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} timed out after ${ms} ms`)), ms); });
  try { return await Promise.race([promise, timeout]); } finally { clearTimeout(timer); }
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
  await waitFor(async () => {
    if (proc.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${proc.exitCode}`);
    try {
      const r = await fetch(`http://127.0.0.1:${port}/status`);
      return r.ok;
    } catch { return false; }
  }, { timeout: 10000, what: 'WebKitWebDriver' });
}

// Root passes every permission check. An editor that must meet them runs as
// an unprivileged user (nobody, present on every Debian system) owning the
// sandbox, with its own copy of the X cookie and its own session bus. The
// editor is copied into the sandbox: the checkout may lie where that user
// cannot reach it.
export const unprivileged = { user: 'nobody', group: 'nogroup' };

async function dropTo(sandbox) {
  if (process.getuid() !== 0) return { command: [], env: {}, binary };
  const env = {};
  const own = path.join(sandbox.dir, 'bin', path.basename(binary));
  await mkdir(path.dirname(own));
  await copyFile(binary, own);
  if (process.env.XAUTHORITY) {
    env.XAUTHORITY = path.join(sandbox.dir, 'Xauthority');
    await copyFile(process.env.XAUTHORITY, env.XAUTHORITY);
  }
  execFileSync('chown', ['-R', `${unprivileged.user}:${unprivileged.group}`, sandbox.dir]);
  const command = ['setpriv', `--reuid=${unprivileged.user}`, `--regid=${unprivileged.group}`, '--clear-groups',
    'dbus-run-session', '--'];
  return { command, env, binary: own };
}

// Starts the editor with the given arguments (files to open, extra switches);
// with unprivilegedUser, as the unprivileged user above; with program, that
// program in its place (a wrapper that watches how the editor ends).
export async function launch({ args = [], sandbox, cwd, env = {}, waitReady = true, unprivilegedUser = false, program } = {}) {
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
      30000, 'WebDriver session');
  } catch (e) {
    try { process.kill(-driverProc.pid, 'SIGKILL'); } catch {}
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
        name, args ?? null);
    },
    async invoke(name, args) {
      const r = await app.call(name, args);
      if (!r.ok) throw new Error(`${name} failed: ${r.error}`);
      return r.value;
    },
    exec(script, ...rest) { return driver.executeScript(script, ...rest); },
    async waitReady(timeout = 20000) {
      await waitFor(() => driver.executeScript('return document.documentElement.dataset.ready === "true"'),
        { timeout, what: 'data-ready' });
    },
    // Ends the session; the host closes with it. Kills what is left.
    async close() {
      try { await withTimeout(driver.quit(), 10000, 'quit'); } catch {}
      try { process.kill(-driverProc.pid, 'SIGKILL'); } catch {}
    },
  };
  if (waitReady) {
    try { await app.waitReady(); } catch (e) { await app.close(); throw e; }
  }
  return app;
}
