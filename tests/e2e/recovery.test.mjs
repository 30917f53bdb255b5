// Crash recovery on the real editor: unsaved texts copied into prefs.json,
// the editor killed outright, and the next start offering them back through
// the native question box. Also the moments that write a snapshot at once
// (hiding the window, a resume, the start of quitting) and the saves, closes
// and quits that remove them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  binary,
  launch,
  makeSandbox,
  sleep,
  waitFor,
  attachDesktop,
  editorText,
  recordToasts,
  tabs,
  typeInEditor,
  waitTabs,
  waitToast,
} from './support/app.mjs';
import {
  answerRecovery,
  nativeDialog,
  lastKeyAt,
  recordKeyTimes,
  recoveryQuestion,
  snapshotSlots,
  statusOf,
  storedSnapshots,
  waitForSnapshots,
} from './support/recovery.mjs';
import { alive, crash, editorPid } from './support/process.mjs';

// A snapshot stamped earlier than this after the last key was written at
// once: its debounce timer cannot have fired yet.
const DEBOUNCE_MS = 5000;
const noSnapshots = Array(8).fill(null);
const fields = (snaps, ...keys) => snaps.map((s) => Object.fromEntries(keys.map((k) => [k, s[k]])));

test('after a crash, Restore reopens an untitled and a saved document as dirty recovered copies', async () => {
  const sandbox = await makeSandbox('tolvane-restore');
  const file = path.join(sandbox.files, 'tasks.py');
  await writeFile(file, 'print(1)\n');
  const fileTime = Math.trunc((await stat(file)).mtimeMs);
  let app = await launch({ sandbox, args: [file] });
  try {
    const desktop = await attachDesktop(app);
    await waitTabs(app, ['>tasks.py']);
    await typeInEditor(app, 'total = 2 ');
    await desktop.key('ctrl+n');
    await waitTabs(app, ['tasks.py*', '>Untitled']);
    await typeInEditor(app, 'Draft that was never saved');

    // Both texts reach the store once typing has paused.
    const written = await waitForSnapshots(sandbox, (s) => s.length === 2, { what: 'two snapshots' });
    assert.deepEqual(fields(written, 'path', 'name', 'text', 'mtimeMs'), [
      { path: file, name: 'tasks.py', text: 'total = 2 print(1)\n', mtimeMs: fileTime },
      { path: null, name: 'Untitled', text: 'Draft that was never saved', mtimeMs: null },
    ]);

    await crash(app);
    app = await launch({ sandbox });

    // The question waits for its answer; nothing opens meanwhile.
    const question = await recoveryQuestion();
    assert.deepEqual(await tabs(app), []);
    await recordToasts(app);
    await answerRecovery(question, 'restore');

    // Oldest first, the last one active; both unsaved.
    await waitTabs(app, ['tasks.py (recovered)*', '>Untitled (recovered)*']);
    await waitToast(app, 'Restored from snapshot');
    assert.deepEqual(await statusOf(app), { view: 'editor', name: 'Untitled (recovered)', language: 'Markdown' });
    assert.equal(await editorText(app), 'Draft that was never saved');

    await (await app.driver.findElement(By.css('.ne-tab:first-child .ne-tab-label'))).click();
    await waitTabs(app, ['>tasks.py (recovered)*', 'Untitled (recovered)*']);
    assert.deepEqual(await statusOf(app), { view: 'editor', name: 'tasks.py (recovered)', language: 'Python' });
    assert.equal(await editorText(app), 'total = 2 print(1)\n');

    // The file itself is untouched, and the store holds exactly the two
    // restored texts again, now under the recovered documents.
    assert.equal(await readFile(file, 'utf8'), 'print(1)\n');
    const again = await storedSnapshots(sandbox);
    assert.deepEqual(fields(again, 'path', 'name', 'text'), [
      { path: null, name: 'tasks.py (recovered)', text: 'total = 2 print(1)\n' },
      { path: null, name: 'Untitled (recovered)', text: 'Draft that was never saved' },
    ]);
    assert.ok(
      again.every((s) => s.savedAt > written[1].savedAt),
      'rewritten by the restore',
    );
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('after a crash, Discard opens nothing and the next start asks nothing', async () => {
  const sandbox = await makeSandbox('tolvane-discard');
  let app = await launch({ sandbox });
  try {
    const desktop = await attachDesktop(app);
    await desktop.key('ctrl+n');
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'gone for good');
    await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'gone for good');
    await crash(app);

    app = await launch({ sandbox });
    await answerRecovery(await recoveryQuestion(), 'discard');
    await waitFor(async () => (await snapshotSlots(sandbox)).every((s) => s === null), {
      what: 'the snapshot removed',
    });
    assert.deepEqual(await tabs(app), []);
    assert.equal((await statusOf(app)).view, 'empty');
    await app.close();

    app = await launch({ sandbox });
    // The question comes right after start-up when there is anything to ask.
    await sleep(3000);
    assert.equal(nativeDialog(), null);
    assert.deepEqual(await tabs(app), []);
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
    const desktop = await attachDesktop(app);
    await recordKeyTimes(app);
    await waitTabs(app, ['>notes.md']);
    await typeInEditor(app, 'saved at quit ');
    await desktop.key('ctrl+n');
    await waitTabs(app, ['notes.md*', '>Untitled']);
    await typeInEditor(app, 'dropped at quit');
    const typedAt = await lastKeyAt(app);
    const pid = editorPid(app);

    await desktop.key('ctrl+q');
    const first = await desktop.dialog();
    // The quit began with a flush: both texts are stored although their
    // debounce has not run out.
    const flushed = await storedSnapshots(sandbox);
    assert.deepEqual(
      flushed.map((s) => s.text),
      ['saved at quit kept\n', 'dropped at quit'],
    );
    assert.ok(
      flushed.every((s) => s.savedAt < typedAt + DEBOUNCE_MS),
      'written by the quit, not by the timer',
    );

    // Choose… (the third button) asks one by one: notes.md: Save (the
    // default button); Untitled: Don't Save (the next one).
    await desktop.answer(first, 'Tab', 'Tab', 'Return');
    await desktop.answer(await desktop.dialog(), 'Return');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Return');

    await waitFor(() => !alive(pid), { what: 'the editor to exit' });
    assert.equal(await readFile(file, 'utf8'), 'saved at quit kept\n');
    assert.deepEqual(await snapshotSlots(sandbox), noSnapshots);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('hiding the window and a resume write the snapshot at once, and a save removes it', async () => {
  const sandbox = await makeSandbox('tolvane-flush');
  const file = path.join(sandbox.files, 'notes.md');
  await writeFile(file, 'kept\n');
  // A single instance, so that a second launch without files is a resume.
  const app = await launch({ sandbox, args: ['--automation-unique', file] });
  try {
    const desktop = await attachDesktop(app);
    await recordKeyTimes(app);
    await waitTabs(app, ['>notes.md']);
    await typeInEditor(app, 'hidden ');
    let typedAt = await lastKeyAt(app);
    execFileSync('xdotool', ['windowunmap', '--sync', desktop.main]);
    let [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1, { what: 'the snapshot on hiding' });
    assert.equal(snap.text, 'hidden kept\n');
    assert.ok(snap.savedAt < typedAt + DEBOUNCE_MS, 'written on hiding, not by the timer');
    execFileSync('xdotool', ['windowmap', '--sync', desktop.main]);

    await typeInEditor(app, 'resumed ');
    const text = await editorText(app);
    assert.equal(text, 'hidden resumed kept\n');
    typedAt = await lastKeyAt(app);
    const second = spawn(binary, [], { cwd: sandbox.files, env: { ...process.env, ...sandbox.env }, stdio: 'ignore' });
    assert.equal(await new Promise((resolve) => second.on('exit', resolve)), 0);
    [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === text, {
      what: 'the snapshot on resume',
    });
    assert.ok(snap.savedAt < typedAt + DEBOUNCE_MS, 'written on resume, not by the timer');

    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file, 'utf8')) === text, { what: 'the save' });
    await waitFor(async () => (await snapshotSlots(sandbox)).every((s) => s === null), {
      what: 'the snapshot removed',
    });
    await waitTabs(app, ['>notes.md']);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
