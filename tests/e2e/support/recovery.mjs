// Helpers for crash-recovery tests of the real editor under Xvfb: the editor
// process killed outright, the snapshot files read straight from the data
// folder (and the older slots from prefs.json), and the recovery question
// found right after a restart. Keys, typing, tabs and toasts come from app.mjs.
import { execFileSync } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { ChangeSet, Text } from '@codemirror/state';
import { sleep, waitFor, windowsNamed, xdotool } from './app.mjs';

export const SLOTS = 8;

// The question and the main window both carry the product's name, and the
// question may be up before a test has seen the main window alone, so the
// box is told apart by its window type.
function isDialog(id) {
  try {
    return execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { stdio: ['ignore', 'pipe', 'ignore'] })
      .toString()
      .includes('_NET_WM_WINDOW_TYPE_DIALOG');
  } catch {
    return false; // gone meanwhile
  }
}

/** The native question or message box on screen, or null. */
export function nativeDialog() {
  return windowsNamed('^Tolvane$').find(isDialog) ?? null;
}

/** Waits for the recovery question after a start and gives its window id. */
export async function recoveryQuestion(timeout = 15000) {
  const id = await waitFor(() => nativeDialog(), { timeout, interval: 100, what: 'the recovery question' });
  await sleep(300); // mapped a moment before it takes keys
  return id;
}

/**
 * Answers the recovery question from the keyboard. It opens on Restore, its
 * default; Tab moves to Discard.
 */
export async function answerRecovery(id, choice) {
  xdotool('windowfocus', '--sync', id);
  for (const key of choice === 'restore' ? ['Return'] : ['Tab', 'Return']) {
    xdotool('key', key);
    await sleep(80);
  }
  await waitFor(() => !windowsNamed('.').includes(id), { what: 'the recovery question to close' });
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

/** The eight slots of the older form in prefs.json; an absent key reads as null. */
export async function snapshotSlots(sandbox) {
  const store = await storeFile(sandbox);
  return Array.from({ length: SLOTS }, (_, i) => store[`snap:${i}`] ?? null);
}

export const snapshotFolder = (sandbox) => path.join(sandbox.dataDir, 'snapshots');

/**
 * One snapshot file read as the next start reads it: its facts, its text,
 * and its changes applied in order up to the first that does not fit.
 */
export function readSnapshotFile(bytes) {
  const lines = bytes.split('\n');
  lines.pop(); // what follows the last line break is a torn line, or nothing
  if (lines.length < 2) return null;
  let meta = JSON.parse(lines[0]);
  let doc = Text.of(JSON.parse(lines[1]).split('\n'));
  for (const line of lines.slice(2)) {
    let entry;
    try {
      entry = JSON.parse(line);
      if (entry.changes) doc = ChangeSet.fromJSON(entry.changes).apply(doc);
    } catch {
      break;
    }
    meta = entry.meta;
  }
  return { ...meta, text: doc.toString() };
}

/** The snapshot files in the data folder, each with its file name, oldest first. */
export async function storedSnapshots(sandbox) {
  let names;
  try {
    names = await readdir(snapshotFolder(sandbox));
  } catch (err) {
    if (err.code === 'ENOENT') return [];
    throw err;
  }
  const snaps = [];
  for (const file of names.filter((n) => n.endsWith('.snap') && !n.startsWith('.'))) {
    try {
      const snap = readSnapshotFile(await readFile(path.join(snapshotFolder(sandbox), file), 'utf8'));
      if (snap) snaps.push({ file, ...snap });
    } catch (err) {
      if (err.code !== 'ENOENT') throw err; // removed meanwhile
    }
  }
  return snaps.sort((a, b) => a.savedAt - b.savedAt);
}

/** Waits until the stored snapshots satisfy `check`, and gives them. */
export function waitForSnapshots(sandbox, check, { timeout = 15000, what = 'the snapshots' } = {}) {
  return waitFor(
    async () => {
      const snaps = await storedSnapshots(sandbox);
      return check(snaps) ? snaps : null;
    },
    { timeout, interval: 100, what },
  );
}

/**
 * Notes, on the page's clock (the one that stamps the snapshots), when each
 * key goes down. A snapshot left to its debounce timer is stamped no earlier
 * than the delay after the last key; one stamped before was written at once.
 */
export function recordKeyTimes(app) {
  return app.exec(`document.addEventListener('keydown', () => { window.__lastKeyAt = Date.now(); }, true);`);
}

export function lastKeyAt(app) {
  return app.exec('return window.__lastKeyAt ?? null');
}

/** What the page shows besides the tabs: screen, status bar name and language. */
export function statusOf(app) {
  return app.exec(`
    const status = (cls) => {
      const el = document.querySelector('.ne-statusbar .' + cls);
      return el && !el.hidden ? el.textContent : null;
    };
    return {
      view: document.querySelector('.ne-shell').dataset.view,
      name: status('ne-name'),
      language: status('ne-language'),
    };`);
}
