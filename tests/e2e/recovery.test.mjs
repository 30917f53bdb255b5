// Crash recovery on the real editor: unsaved texts copied into prefs.json,
// the editor killed outright, and the next start offering them back through
// the native question box. Also the moments that write snapshots at once
// (hiding the window, a resume, the start of quitting) and the quit that
// leaves nothing behind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFile, stat, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { binary, launch, makeSandbox, sleep, waitFor } from './support/app.mjs';
import {
  DISCARD,
  DONT_SAVE,
  RESTORE,
  SAVE,
  answerDialog,
  crash,
  currentDialog,
  editorPid,
  isAlive,
  mainWindow,
  pageNow,
  pageState,
  pressInMainWindow,
  snapshotSlots,
  storedSnapshots,
  typeInEditor,
  waitForDialog,
  waitForSnapshots,
} from './support/recovery.mjs';

const DEBOUNCE_MS = 5000;

async function clickNew(app) {
  const before = (await pageState(app)).tabs.length;
  const selector = before === 0 ? '.ne-empty-new' : '.ne-tab-new';
  await (await app.driver.findElement(By.css(selector))).click();
  await waitFor(async () => (await pageState(app)).tabs.length === before + 1, { what: 'a new tab' });
}

async function waitForTabs(app, count) {
  await waitFor(async () => (await pageState(app)).tabs.length === count, { what: `${count} tabs` });
}

// Every toast the page shows from now on (each one only stays for a moment).
function recordToasts(app) {
  return app.exec(`
    window.__toasts = [];
    new MutationObserver(() => {
      const el = document.querySelector('.ne-toast');
      const text = el && el.textContent;
      if (text && window.__toasts[window.__toasts.length - 1] !== text) window.__toasts.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  `);
}

const emptySlots = Array(8).fill(null);

test('after a crash, Restore reopens an untitled and a saved document as dirty recovered copies', async () => {
  const sandbox = await makeSandbox('tolvane-restore');
  const file = path.join(sandbox.files, 'tasks.py');
  await writeFile(file, 'print(1)\n');
  const fileTime = (await stat(file)).mtimeMs;
  let app = await launch({ sandbox, args: [file] });
  try {
    await waitForTabs(app, 1);
    await typeInEditor(app, 'total = 2 ');
    await clickNew(app);
    await typeInEditor(app, 'Draft that was never saved');

    // Both texts reach the store a few seconds after typing stops.
    const written = await waitForSnapshots(sandbox, (s) => s.length === 2, { what: 'two snapshots' });
    assert.deepEqual(
      written.map(({ path: p, name, text, mtimeMs }) => ({ path: p, name, text, mtimeMs })),
      [
        { path: file, name: 'tasks.py', text: 'total = 2 print(1)\n', mtimeMs: Math.trunc(fileTime) },
        { path: null, name: 'Untitled', text: 'Draft that was never saved', mtimeMs: null },
      ],
    );

    await crash(app);
    app = await launch({ sandbox });

    // The question waits for an answer; nothing opens meanwhile.
    const dialog = await waitForDialog({ what: 'the recovery question' });
    assert.deepEqual((await pageState(app)).tabs, []);
    await recordToasts(app);
    await answerDialog(dialog, RESTORE);

    await waitForTabs(app, 2);
    const state = await pageState(app);
    assert.deepEqual(state.tabs, [
      { name: 'tasks.py (recovered)', active: false, dirty: true },
      { name: 'Untitled (recovered)', active: true, dirty: true },
    ]);
    assert.equal(state.language, 'Markdown');
    assert.equal(state.text, 'Draft that was never saved');
    await waitFor(() => app.exec('return window.__toasts.includes("Restored from snapshot")'), { what: 'the restored toast' });

    await (await app.driver.findElement(By.css('.ne-tab:first-child .ne-tab-label'))).click();
    const first = await pageState(app);
    assert.equal(first.name, 'tasks.py (recovered)');
    assert.equal(first.language, 'Python');
    assert.equal(first.text, 'total = 2 print(1)\n');

    // The file itself is untouched, and the store holds exactly the two
    // restored texts again, under the new documents.
    assert.equal(await readFile(file, 'utf8'), 'print(1)\n');
    const again = await storedSnapshots(sandbox);
    assert.deepEqual(
      again.map(({ path: p, name, text }) => ({ path: p, name, text })),
      [
        { path: null, name: 'tasks.py (recovered)', text: 'total = 2 print(1)\n' },
        { path: null, name: 'Untitled (recovered)', text: 'Draft that was never saved' },
      ],
    );
    assert.ok(again.every((s) => s.savedAt > written[1].savedAt), 'rewritten during the restore');
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('after a crash, Discard opens nothing and the next start asks nothing', async () => {
  const sandbox = await makeSandbox('tolvane-discard');
  let app = await launch({ sandbox });
  try {
    await clickNew(app);
    await typeInEditor(app, 'gone for good');
    await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'gone for good');
    await crash(app);

    app = await launch({ sandbox });
    await answerDialog(await waitForDialog({ what: 'the recovery question' }), DISCARD);
    await waitFor(async () => (await snapshotSlots(sandbox)).every((s) => s === null), { what: 'the snapshot removed' });
    const state = await pageState(app);
    assert.equal(state.view, 'empty');
    assert.deepEqual(state.tabs, []);
    await app.close();

    app = await launch({ sandbox });
    // The question comes right after start-up when there is anything to ask.
    await sleep(3000);
    assert.equal(currentDialog(), null);
    assert.deepEqual((await pageState(app)).tabs, []);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('quitting writes pending snapshots first and leaves none once every document is closed', async () => {
  const sandbox = await makeSandbox('tolvane-quit');
  const file = path.join(sandbox.files, 'notes.md');
  await writeFile(file, 'kept\n');
  const app = await launch({ sandbox, args: [file] });
  try {
    await waitForTabs(app, 1);
    await typeInEditor(app, 'saved at quit ');
    await clickNew(app);
    await typeInEditor(app, 'dropped at quit');
    const typedAt = await pageNow(app);
    const pid = editorPid(app);

    pressInMainWindow('ctrl+q');
    const first = await waitForDialog({ what: 'the unsaved-changes question for notes.md' });
    // The quit began with a flush: both texts are stored before their debounce ran out.
    const flushed = await storedSnapshots(sandbox);
    assert.deepEqual(flushed.map((s) => s.text), ['saved at quit kept\n', 'dropped at quit']);
    assert.ok(flushed.every((s) => s.savedAt < typedAt + DEBOUNCE_MS), 'written by the quit, not by the timer');

    await answerDialog(first, SAVE);
    await answerDialog(await waitForDialog({ what: 'the unsaved-changes question for Untitled' }), DONT_SAVE);

    await waitFor(() => !isAlive(pid), { what: 'the editor to exit' });
    assert.equal(await readFile(file, 'utf8'), 'saved at quit kept\n');
    assert.deepEqual(await snapshotSlots(sandbox), emptySlots);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('hiding the window and a resume write the snapshot at once', async () => {
  const sandbox = await makeSandbox('tolvane-flush');
  // A single instance, so that a second launch without files is a resume.
  const app = await launch({ sandbox, args: ['--automation-unique'] });
  const window = mainWindow();
  try {
    await clickNew(app);
    await typeInEditor(app, 'before hiding');
    let typedAt = await pageNow(app);
    execFileSync('xdotool', ['windowunmap', '--sync', window]);
    let [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1, { what: 'the snapshot on hiding' });
    assert.equal(snap.text, 'before hiding');
    assert.ok(snap.savedAt < typedAt + DEBOUNCE_MS, 'written on hiding, not by the timer');
    execFileSync('xdotool', ['windowmap', '--sync', window]);

    await typeInEditor(app, ', after resume');
    typedAt = await pageNow(app);
    const second = spawn(binary, [], { cwd: sandbox.files, env: { ...process.env, ...sandbox.env }, stdio: 'ignore' });
    assert.equal(await new Promise((resolve) => second.on('exit', resolve)), 0);
    [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text !== 'before hiding',
      { what: 'the snapshot on resume' });
    assert.equal(snap.text, 'before hiding, after resume');
    assert.ok(snap.savedAt < typedAt + DEBOUNCE_MS, 'written on resume, not by the timer');
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
