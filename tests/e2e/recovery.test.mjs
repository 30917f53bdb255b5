// Crash recovery on the real editor: unsaved texts copied into the data
// folder's snapshot files, the editor killed outright, and the next start
// offering them back through the native question box, in place. Also the
// moments that write a snapshot at once (hiding the window, a resume, the
// start of quitting), the saves, closes and quits that remove them, and the
// older slots in prefs.json offered once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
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

const fields = (snaps, ...keys) => snaps.map((s) => Object.fromEntries(keys.map((k) => [k, s[k]])));

test('after a crash, Restore puts an untitled and a saved document back in place, dirty', async () => {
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

    // Both texts reach the data folder while typing goes on.
    const written = await waitForSnapshots(sandbox, (s) => s.length === 2 && s[1].text.endsWith('saved'), {
      what: 'two snapshots',
    });
    assert.deepEqual(fields(written, 'path', 'name', 'text', 'mtimeMs', 'tab'), [
      { path: file, name: 'tasks.py', text: 'total = 2 print(1)\n', mtimeMs: fileTime, tab: 0 },
      { path: null, name: 'Untitled', text: 'Draft that was never saved', mtimeMs: null, tab: 1 },
    ]);

    await crash(app);
    app = await launch({ sandbox });

    // The question waits for its answer; nothing opens meanwhile.
    const question = await recoveryQuestion();
    assert.deepEqual(await tabs(app), []);
    await recordToasts(app);
    await answerRecovery(question, 'restore');

    // In their tabs, under their own names, unsaved; the last one active.
    await waitTabs(app, ['tasks.py*', '>Untitled*']);
    await waitToast(app, 'Restored from snapshot');
    assert.deepEqual(await statusOf(app), { view: 'editor', name: 'Untitled', language: 'Markdown' });
    assert.equal(await editorText(app), 'Draft that was never saved');

    await (await app.driver.findElement(By.css('.ne-tab:first-child .ne-tab-label'))).click();
    await waitTabs(app, ['>tasks.py*', 'Untitled*']);
    assert.deepEqual(await statusOf(app), { view: 'editor', name: 'tasks.py', language: 'Python' });
    assert.equal(await editorText(app), 'total = 2 print(1)\n');

    // The file itself is untouched, and the data folder holds exactly the
    // two restored texts again, now as this run's.
    assert.equal(await readFile(file, 'utf8'), 'print(1)\n');
    const again = await waitForSnapshots(
      sandbox,
      (s) => s.length === 2 && s.every((x) => !written.some((w) => w.file === x.file)),
      {
        what: "the old snapshots replaced by this run's",
      },
    );
    assert.deepEqual(
      fields(again, 'path', 'name', 'text').sort((a, b) => a.name.localeCompare(b.name)),
      [
        { path: file, name: 'tasks.py', text: 'total = 2 print(1)\n' },
        { path: null, name: 'Untitled', text: 'Draft that was never saved' },
      ],
    );

    // Ctrl+S writes the file where it is, without asking for a name.
    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file, 'utf8')) === 'total = 2 print(1)\n', { what: 'the save' });
    await waitTabs(app, ['>tasks.py', 'Untitled*']);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('snapshots of the older form in prefs.json are offered once and then kept in the new form', async () => {
  const sandbox = await makeSandbox('tolvane-legacy');
  await mkdir(sandbox.dataDir, { recursive: true });
  await writeFile(
    sandbox.prefsFile,
    JSON.stringify({
      prefs: { theme: 'night' },
      'snap:3': { id: 'doc-4', path: null, name: 'Untitled', text: 'old draft', mtimeMs: null, savedAt: 5 },
    }),
  );
  let app = await launch({ sandbox });
  try {
    await answerRecovery(await recoveryQuestion(), 'restore');
    await waitTabs(app, ['>Untitled*']);
    const [moved] = await waitForSnapshots(sandbox, (s) => s.length === 1, { what: 'the new form written' });
    assert.equal(moved.text, 'old draft');
    await waitFor(async () => (await snapshotSlots(sandbox)).every((slot) => slot === null), {
      what: 'the old slot emptied',
    });
    await crash(app);

    // The next start offers it once, from the new form only.
    app = await launch({ sandbox });
    await answerRecovery(await recoveryQuestion(), 'restore');
    await waitTabs(app, ['>Untitled*']);
    assert.equal(await editorText(app), 'old draft');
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
    await waitForSnapshots(sandbox, (s) => s.length === 0, { what: 'the snapshot removed' });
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
    // The quit began with a flush: both texts are stored.
    const flushed = await storedSnapshots(sandbox);
    assert.deepEqual(
      flushed.map((s) => s.text),
      ['saved at quit kept\n', 'dropped at quit'],
    );
    assert.ok(flushed.every((s) => s.savedAt >= typedAt - 60000));

    // Choose… (the third button) asks one by one: notes.md: Save (the
    // default button); Untitled: Don't Save (the next one).
    await desktop.answer(first, 'Tab', 'Tab', 'Return');
    await desktop.answer(await desktop.dialog(), 'Return');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Return');

    await waitFor(() => !alive(pid), { what: 'the editor to exit' });
    assert.equal(await readFile(file, 'utf8'), 'saved at quit kept\n');
    assert.deepEqual(await storedSnapshots(sandbox), []);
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
    execFileSync('xdotool', ['windowunmap', '--sync', desktop.main]);
    let [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'hidden kept\n', {
      what: 'the snapshot on hiding',
    });
    execFileSync('xdotool', ['windowmap', '--sync', desktop.main]);

    await typeInEditor(app, 'resumed ');
    const text = await editorText(app);
    assert.equal(text, 'hidden resumed kept\n');
    const second = spawn(binary, [], { cwd: sandbox.files, env: { ...process.env, ...sandbox.env }, stdio: 'ignore' });
    assert.equal(await new Promise((resolve) => second.on('exit', resolve)), 0);
    [snap] = await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === text, {
      what: 'the snapshot on resume',
    });
    assert.equal(snap.path, file);

    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file, 'utf8')) === text, { what: 'the save' });
    await waitForSnapshots(sandbox, (s) => s.length === 0, { what: 'the snapshot removed' });
    await waitTabs(app, ['>notes.md']);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('two instances on one data folder keep both snapshots, and neither offers the other while it runs', async () => {
  const sandbox = await makeSandbox('tolvane-two');
  const [a, b] = ['a.txt', 'b.txt'].map((n) => path.join(sandbox.files, n));
  await writeFile(a, 'a\n');
  await writeFile(b, 'b\n');
  let first = await launch({ sandbox, args: [a] });
  let second = null;
  try {
    await typeInEditor(first, 'first ');
    await waitForSnapshots(sandbox, (s) => s.length === 1, { what: "the first one's snapshot" });
    // The second starts while the first runs: nothing of the first is offered to it.
    second = await launch({ sandbox, args: [b] });
    await typeInEditor(second, 'second ');
    const both = await waitForSnapshots(sandbox, (s) => s.length === 2, { what: 'both snapshots' });
    assert.deepEqual(both.map((s) => s.text).sort(), ['first a\n', 'second b\n']);
    assert.equal(nativeDialog(), null);

    await crash(first);
    await crash(second);
    second = null;
    first = await launch({ sandbox });
    await answerRecovery(await recoveryQuestion(), 'restore');
    await waitFor(async () => (await tabs(first)).length === 2, { what: 'both restored' });
    assert.deepEqual((await tabs(first)).map((t) => t.replace(/^>/, '')).sort(), ['a.txt*', 'b.txt*']);
  } finally {
    await first.close();
    await second?.close();
    await sandbox.remove();
  }
});

test('a file changed on disk after its snapshot asks which text to keep, and the file on disk may win', async () => {
  const sandbox = await makeSandbox('tolvane-changed-since');
  const file = path.join(sandbox.files, 'notes.txt');
  await writeFile(file, 'mine\n');
  let app = await launch({ sandbox, args: [file] });
  try {
    await typeInEditor(app, 'unsaved ');
    await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'unsaved mine\n');
    await crash(app);
    await writeFile(file, 'another program wrote this\n');

    app = await launch({ sandbox });
    await answerRecovery(await recoveryQuestion(), 'restore');
    // The second question: Keep Recovered is its default, Tab moves to the
    // file's own text (the other button, as Discard is in the first).
    await answerRecovery(await recoveryQuestion(), 'discard');
    await waitTabs(app, ['>notes.txt']);
    assert.equal(await editorText(app), 'another program wrote this\n');
    assert.equal(await readFile(file, 'utf8'), 'another program wrote this\n');
    await waitForSnapshots(sandbox, (s) => s.length === 0, { what: 'the old snapshot removed' });
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
