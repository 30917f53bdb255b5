// The editor run as an unprivileged user on files it may not write, or in a
// folder it may not write: a real 0444 file and a real 0555 folder, saved
// with the keys through the X server, and the status bar's read-only label.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  launch,
  makeSandbox,
  attachDesktop,
  recordToasts,
  toasts,
  typeInEditor,
  waitTabs,
  waitToast,
} from '../e2e/support/app.mjs';
import { report } from './support.mjs';

const EACCES = 'file error: Permission denied (os error 13)';

let app;
let sandbox;
after(async () => {
  await app?.close();
  if (sandbox) {
    await chmod(path.join(sandbox.files, 'shared'), 0o755).catch(() => {});
    await sandbox.remove();
  }
});

// The status bar's read-only label, or null while it is hidden.
const readOnlyLabel = () =>
  app.exec(`const b = document.querySelector('.ne-statusbar .ne-readonly'); return b.hidden ? null : b.textContent;`);

const clickTab = (name) =>
  app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === arguments[0]).click()`, name);

test('a read-only file is not replaced, Save As still works; a writable file in a read-only folder is saved in place', async () => {
  sandbox = await makeSandbox('tolvane-read-only');
  const file = (...parts) => path.join(sandbox.files, ...parts);
  await writeFile(file('locked.md'), '# locked\n');
  await chmod(file('locked.md'), 0o444);
  await mkdir(file('shared'));
  await writeFile(file('shared', 'notes.md'), '# notes\n');
  const lockedBefore = await stat(file('locked.md'));
  const notesBefore = await stat(file('shared', 'notes.md'));

  // The sandbox (and the files in it) are handed to the unprivileged user at
  // launch; the folder is closed to writing after that.
  app = await launch({ sandbox, unprivilegedUser: true, args: [file('locked.md'), file('shared', 'notes.md')] });
  await chmod(file('shared'), 0o555);
  await recordToasts(app);
  const desktop = await attachDesktop(app);
  await waitTabs(app, ['locked.md', '>notes.md']);

  // The read-only file is marked as such from the start; Ctrl+S fails with
  // the system's text and leaves it be.
  assert.equal(await readOnlyLabel(), null, 'notes.md may be written');
  await clickTab('locked.md');
  await waitTabs(app, ['>locked.md', 'notes.md']);
  assert.equal(await readOnlyLabel(), 'Read-only file');
  await typeInEditor(app, 'edit ');
  await waitTabs(app, ['>locked.md*', 'notes.md']);
  await desktop.key('ctrl+s');
  await waitToast(app, `Could not save locked.md: ${EACCES}`);
  assert.equal(await readFile(file('locked.md'), 'utf8'), '# locked\n');
  const lockedAfter = await stat(file('locked.md'));
  assert.equal(lockedAfter.ino, lockedBefore.ino, 'the file was not replaced');
  assert.equal(lockedAfter.mode & 0o777, 0o444);
  assert.deepEqual(await readdir(sandbox.files), ['locked.md', 'shared']);
  await waitTabs(app, ['>locked.md*', 'notes.md']);
  assert.ok(!(await toasts(app)).includes('Saved'));

  // Save As stays open: the text goes to a new file beside it.
  await desktop.key('ctrl+shift+s');
  await desktop.typeAndConfirm(await desktop.dialog('^Save'), file('copy.md'));
  await waitTabs(app, ['>copy.md', 'notes.md']);
  assert.equal(await readOnlyLabel(), null, 'the copy may be written');
  assert.equal(await readFile(file('copy.md'), 'utf8'), 'edit # locked\n');
  assert.equal(await readFile(file('locked.md'), 'utf8'), '# locked\n');

  // The writable file in the read-only folder: saved where it is.
  await clickTab('notes.md');
  await typeInEditor(app, 'more ');
  await waitTabs(app, ['copy.md', '>notes.md*']);
  await desktop.key('ctrl+s');
  await waitTabs(app, ['copy.md', '>notes.md']);
  assert.equal(await readFile(file('shared', 'notes.md'), 'utf8'), 'more # notes\n');
  assert.equal((await stat(file('shared', 'notes.md'))).ino, notesBefore.ino, 'written in place');
  assert.deepEqual(await readdir(file('shared')), ['notes.md']);
  assert.deepEqual(
    (await toasts(app)).filter((t) => !t.startsWith('Could not')),
    ['Saved', 'Saved'],
  );
  report(
    `read-only files as ${process.getuid() === 0 ? 'nobody' : 'the current user'}: 0444 refused with "${EACCES}", Save As wrote a copy; writable file in a 0555 folder saved in place`,
  );
});
