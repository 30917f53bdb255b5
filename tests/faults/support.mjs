// Shared pieces of the fault tests: a seeded random source, mounts made for
// one test, the page's visible state (toasts, tabs, badge, editor), and the
// editor watched for how it ends. The editor's process itself is found and
// killed by ../e2e/support/process.mjs.
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { attachDesktop, binary, launch, makeSandbox, waitFor, sleep, xdotool } from '../e2e/support/app.mjs';

// mulberry32: small, fast and the same on every machine, so a failing run can
// be repeated with its seed.
export function prng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function seedFromEnv(fallback) {
  const given = Number(process.env.TOLVANE_FAULT_SEED);
  return Number.isInteger(given) ? given : fallback;
}

// One line per measured figure, visible in the runner's output.
export function report(line) {
  console.log(line);
}

// The editor behind a small shell that records its exit status and errors,
// with GLib criticals made fatal: ended() answers the status and the
// critical or warning lines the editor printed.
export async function launchWatched(prefix = 'tolvane-exit') {
  const sandbox = await makeSandbox(prefix);
  const status = path.join(sandbox.dir, 'status');
  const errors = path.join(sandbox.dir, 'stderr');
  const program = path.join(sandbox.dir, 'tolvane-watched');
  await writeFile(program, `#!/bin/sh\n"${binary}" "$@" 2>"${errors}"\necho $? >"${status}"\n`, { mode: 0o755 });
  const app = await launch({ sandbox, program, env: { G_DEBUG: 'fatal-criticals' } });
  const desktop = await attachDesktop(app);
  const pid = Number(xdotool('getwindowpid', desktop.main));
  const ended = async () => {
    const code = await waitFor(
      async () => {
        try {
          return (await readFile(status, 'utf8')).trim() || null;
        } catch {
          return null;
        }
      },
      { what: 'the editor to end' },
    );
    const text = await readFile(errors, 'utf8');
    // The web process's complaint that the session has no accessibility bus
    // says nothing about how the editor ended; everything else counts.
    const lines = text.split('\n').filter((l) => !/Can't connect to a11y bus/.test(l));
    return { code: Number(code), criticals: lines.filter((l) => /CRITICAL|WARNING \*\*/.test(l)) };
  };
  return { app, desktop, pid, sandbox, ended };
}

// ---- mounts ----

export function tryMount(args) {
  try {
    execFileSync('mount', args, { stdio: ['ignore', 'ignore', 'pipe'] });
    return null;
  } catch (e) {
    return String(e.stderr || e.message).trim();
  }
}

// Unmounts, retrying while a process that just died still holds the mount.
export async function unmount(dir) {
  for (let i = 0; i < 50; i++) {
    try {
      execFileSync('umount', [dir], { stdio: ['ignore', 'ignore', 'pipe'] });
      return;
    } catch (e) {
      if (!/busy/i.test(String(e.stderr))) return;
      await sleep(100);
    }
  }
}

// A tmpfs of the given size on dir; a failure text when mounting is impossible.
export function mountTmpfs(dir, size) {
  return tryMount(['-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', dir]);
}

// dir (or a file) bound read-only over itself.
export function bindReadOnly(target) {
  const failed = tryMount(['--bind', target, target]);
  if (failed) return failed;
  const ro = tryMount(['-o', 'remount,bind,ro', target]);
  if (ro) {
    try {
      execFileSync('umount', [target]);
    } catch {}
  }
  return ro;
}

export function tempLeftovers(dir, name) {
  const prefix = `.${name}.`;
  return readdirSync(dir).filter((f) => f.startsWith(prefix) && f.endsWith('.tmp'));
}

// ---- the page ----

export async function openInPage(app, file) {
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
}

export async function runCommand(app, id) {
  await app.invoke('event.emit', { event: 'ne:menu', payload: id });
}

// The text of the notice over the shown document about its file, or null.
export async function fileNotice(app) {
  return app.exec(
    `return document.querySelector('.ne-file-notice:not([hidden]) .ne-file-notice-text')?.textContent ?? null`,
  );
}

// The text of the toast now on screen, or null.
export async function visibleToast(app) {
  return app.exec(`const t = document.querySelector('.ne-toast');
    return t && t.classList.contains('ne-toast-visible') ? t.textContent : null;`);
}

export async function waitForToast(app, expected, what = 'toast') {
  return waitFor(
    async () => {
      const text = await visibleToast(app);
      if (text === null) return null;
      if (typeof expected === 'string' ? text === expected : expected.test(text)) return text;
      return null;
    },
    { timeout: 20000, what: `${what} ${expected}` },
  );
}

// Hides the current toast so that the next one can be told apart.
export async function dismissToast(app) {
  await app.exec(`const t = document.querySelector('.ne-toast');
    if (t) { t.classList.remove('ne-toast-visible'); t.textContent = ''; }`);
}

export async function activeTabName(app) {
  return app.exec(`const t = document.querySelector('.ne-tab[data-active="true"] .ne-tab-label');
    return t ? t.textContent : null;`);
}

export async function waitForActiveTab(app, name, timeout = 60000) {
  return waitFor(async () => (await activeTabName(app)) === name, { timeout, what: `tab ${name}` });
}

// The visible editor: its text length, the text (up to maxText characters),
// and whether it can be edited.
export async function activeEditorState(app, maxText = 10000) {
  return app.exec(
    `const eds = [...document.querySelectorAll('.ne-editor-area .cm-editor')].filter((e) => !e.hidden);
    if (eds.length !== 1) return null;
    const content = eds[0].querySelector('.cm-content');
    const view = window.__tolvaneTest.editorView(content);
    const doc = view.state.doc;
    return {
      editable: content.getAttribute('contenteditable') === 'true',
      length: doc.length,
      text: doc.sliceString(0, arguments[0]),
    };`,
    maxText,
  );
}
