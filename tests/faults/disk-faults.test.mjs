// File-system faults under the real editor: a full disk (documents and the
// store file), read-only folders and files, a folder or a path through a file
// where a file is expected, a dangling link, and files that change under an
// open document. Every outcome is checked on disk.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, openSync, writeSync } from 'node:fs';
import { readFile, writeFile, mkdir, readdir, rm, symlink, lstat, stat, rename, utimes } from 'node:fs/promises';
import path from 'node:path';
import { launch, makeSandbox, sleep, waitFor } from '../e2e/support/app.mjs';
import {
  report,
  mountTmpfs,
  bindReadOnly,
  unmount,
  tempLeftovers,
  openInPage,
  fileNotice,
  runCommand,
  visibleToast,
  waitForToast,
  dismissToast,
  waitForActiveTab,
  activeEditorState,
  activeTabName,
} from './support.mjs';

const ENOSPC = 'file error: No space left on device (os error 28)';
const EROFS = 'file error: Read-only file system (os error 30)';
const EISDIR = 'file error: Is a directory (os error 21)';
const ENOTDIR = 'file error: Not a directory (os error 20)';
const ENOENT = 'file error: No such file or directory (os error 2)';

const mounts = [];
let app;
let files;

before(async () => {
  app = await launch({ sandbox: await makeSandbox('tolvane-disk') });
  files = app.sandbox.files;
});

after(async () => {
  await app?.close();
  for (const dir of mounts.reverse()) await unmount(dir);
  await app?.sandbox.remove();
});

async function mounted(dir, mount) {
  const failure = mount();
  if (failure === null) mounts.push(dir);
  return failure;
}

// Writes until the file system refuses: the disk is then full.
function fill(dir) {
  const fd = openSync(path.join(dir, 'filler'), 'w');
  const chunk = Buffer.alloc(4096, 'f');
  try {
    for (;;) writeSync(fd, chunk);
  } catch (e) {
    if (e.code !== 'ENOSPC') throw e;
  } finally {
    closeSync(fd);
  }
}

const write = (p, content, encoding = 'utf-8') => app.call('write_document', { path: p, content, encoding, eol: 'lf' });

test('a full disk: the write fails with the system text and the old file stays whole', async (t) => {
  const dir = path.join(files, 'full');
  await mkdir(dir);
  const failure = await mounted(dir, () => mountTmpfs(dir, '1m'));
  if (failure) return t.skip(`cannot mount a tmpfs: ${failure}`);
  const old = Buffer.from('old line\n'.repeat(8000));
  await writeFile(path.join(dir, 'doc.txt'), old);
  fill(dir);

  const r = await write(path.join(dir, 'doc.txt'), 'new line\n'.repeat(30000));
  assert.deepEqual(r, { ok: false, error: ENOSPC, type: 'string' });
  assert.ok((await readFile(path.join(dir, 'doc.txt'))).equals(old));
  assert.deepEqual(tempLeftovers(dir, 'doc.txt'), []);

  // A new file on the full disk is not created at all.
  const n = await write(path.join(dir, 'new.txt'), 'x'.repeat(100000));
  assert.equal(n.error, ENOSPC);
  assert.deepEqual((await readdir(dir)).sort(), ['doc.txt', 'filler']);

  // The page's own save says so in its words.
  await openInPage(app, path.join(dir, 'doc.txt'));
  await waitForActiveTab(app, 'doc.txt');
  await dismissToast(app);
  await runCommand(app, 'file.save');
  await waitForToast(app, `Could not save doc.txt: ${ENOSPC}`);
  assert.ok((await readFile(path.join(dir, 'doc.txt'))).equals(old));
  assert.deepEqual((await readdir(dir)).sort(), ['doc.txt', 'filler']);
  await runCommand(app, 'file.close');
  report(
    `full disk: write_document refused with ENOSPC, old file intact, no temporary file; the page showed "Could not save doc.txt: ${ENOSPC}"`,
  );
});

test('a full disk: a failing save of the store keeps the previous prefs.json', async (t) => {
  const sandbox = await makeSandbox('tolvane-store-full');
  const dataHome = sandbox.env.XDG_DATA_HOME;
  const failure = mountTmpfs(dataHome, '1m');
  if (failure) {
    await sandbox.remove();
    return t.skip(`cannot mount a tmpfs: ${failure}`);
  }
  mounts.push(dataHome);
  let own;
  try {
    await mkdir(sandbox.dataDir, { recursive: true });
    const previous = '{\n  "prefs": {\n    "theme": "ink",\n    "fontSize": 15\n  }\n}';
    await writeFile(sandbox.prefsFile, previous);
    own = await launch({ sandbox });
    assert.equal(await own.exec('return document.documentElement.dataset.theme'), 'ink');
    fill(dataHome);

    // The store's own operations: the set is kept in memory, the save fails.
    assert.equal((await own.call('store.set', { key: 'prefs', value: { theme: 'night' } })).ok, true);
    const saved = await own.call('store.save', {});
    assert.deepEqual(saved, { ok: false, error: ENOSPC, type: 'string' });
    assert.equal(await readFile(sandbox.prefsFile, 'utf8'), previous);
    assert.deepEqual(tempLeftovers(sandbox.dataDir, 'prefs.json'), []);

    // A change from the page: shown at once, not written, nothing said.
    await runCommand(own, 'view.theme');
    await waitFor(async () => (await own.exec('return document.documentElement.dataset.theme')) === 'night', {
      what: 'night theme',
    });
    await sleep(500);
    assert.equal(await visibleToast(own), null);
    assert.equal(await readFile(sandbox.prefsFile, 'utf8'), previous);
    assert.deepEqual(tempLeftovers(sandbox.dataDir, 'prefs.json'), []);

    // With room again, the next change writes the whole record.
    await rm(path.join(dataHome, 'filler'));
    await runCommand(own, 'view.fontSizeUp');
    const written = await waitFor(
      async () => {
        try {
          const stored = JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
          return stored.prefs?.fontSize === 16 ? stored : null;
        } catch {
          return null;
        }
      },
      { what: 'prefs.json rewritten' },
    );
    assert.equal(written.prefs.theme, 'night');
    report(
      'full disk: store.save refused with ENOSPC, prefs.json kept byte for byte, next save after freeing space writes theme night, font 16',
    );
  } finally {
    await own?.close();
    await unmount(dataHome);
    mounts.splice(mounts.indexOf(dataHome), 1);
    await sandbox.remove();
  }
});

test('a read-only folder (read-only bind mount): the write fails and nothing is left', async (t) => {
  const dir = path.join(files, 'ro-folder');
  await mkdir(dir);
  await writeFile(path.join(dir, 'doc.txt'), 'kept\n');
  const failure = await mounted(dir, () => bindReadOnly(dir));
  if (failure) return t.skip(`cannot bind-mount read-only: ${failure}`);

  assert.equal((await write(path.join(dir, 'doc.txt'), 'changed\n')).error, EROFS);
  assert.equal((await write(path.join(dir, 'other.txt'), 'new\n')).error, EROFS);
  assert.equal(await readFile(path.join(dir, 'doc.txt'), 'utf8'), 'kept\n');
  assert.deepEqual(await readdir(dir), ['doc.txt']);
  // Reading is unaffected.
  assert.equal((await app.invoke('read_document', { path: path.join(dir, 'doc.txt') })).content, 'kept\n');
  report('read-only folder: EROFS, old file intact, no temporary file');
});

test('a file mounted read-only over itself: refused before anything is written', async (t) => {
  // (A file its user may not write by its mode is covered, as a user without
  // root's override, in read-only-files.test.mjs.)
  const pinned = path.join(files, 'pinned.txt');
  await writeFile(pinned, 'pinned\n');
  const failure = await mounted(pinned, () => bindReadOnly(pinned));
  if (failure) return t.skip(`cannot bind-mount read-only: ${failure}`);
  assert.equal((await write(pinned, 'changed\n')).error, EROFS);
  assert.equal(await readFile(pinned, 'utf8'), 'pinned\n');
  assert.deepEqual(tempLeftovers(files, 'pinned.txt'), []);
  report('read-only mounted file: refused with EROFS, no temporary file');
});

test('a folder, a path through a file, a missing folder and a dangling link where a file is expected', async () => {
  const folder = path.join(files, 'folder.txt');
  await mkdir(folder);
  await writeFile(path.join(folder, 'inside'), 'inside\n');
  const plain = path.join(files, 'plain.txt');
  await writeFile(plain, 'plain\n');
  const through = path.join(plain, 'x.txt');
  const missing = path.join(files, 'no-such-folder', 'x.txt');
  const link = path.join(files, 'dangling.txt');
  const linkTarget = path.join(files, 'never-created.txt');
  await symlink(linkTarget, link);

  const reads = [
    [folder, EISDIR],
    [through, ENOTDIR],
    [missing, ENOENT],
    [link, ENOENT],
  ];
  for (const [p, error] of reads) {
    assert.deepEqual(await app.call('read_document', { path: p }), { ok: false, error, type: 'string' }, `read ${p}`);
  }
  const writes = [
    [folder, EISDIR],
    [through, ENOTDIR],
    [missing, ENOENT],
    ['', 'file error: path has no file name'],
    [`${files}/..`, 'file error: path has no file name'],
  ];
  for (const [p, error] of writes) {
    assert.deepEqual(await write(p, 'written\n'), { ok: false, error, type: 'string' }, `write ${p}`);
  }
  assert.deepEqual(await app.call('stat_document', { path: through }), { ok: false, error: ENOTDIR, type: 'string' });
  assert.deepEqual(await app.invoke('stat_document', { path: link }), {
    exists: false,
    mtimeMs: null,
    size: null,
    dev: null,
    ino: null,
  });
  assert.equal((await app.invoke('stat_document', { path: folder })).exists, true);

  // Nothing was changed or left behind by the refused writes.
  assert.deepEqual(await readdir(folder), ['inside']);
  assert.equal(await readFile(plain, 'utf8'), 'plain\n');
  assert.deepEqual(tempLeftovers(files, 'folder.txt'), []);

  // A write to the dangling link goes through it: the link stays a link and
  // the file it names is made.
  assert.equal((await write(link, 'through the link\n')).ok, true);
  assert.ok((await lstat(link)).isSymbolicLink());
  assert.equal(await readFile(linkTarget, 'utf8'), 'through the link\n');
  report(
    'wrong kinds of path: folder EISDIR, through a file ENOTDIR, missing folder and dangling link ENOENT; nothing changed; dangling link written through',
  );
});

test('a file deleted while open is told, and written again by the next save', async () => {
  const file = path.join(files, 'deleted.txt');
  await writeFile(file, 'first line\n');
  await openInPage(app, file);
  await waitForActiveTab(app, 'deleted.txt');
  await rm(file);
  await dismissToast(app);
  await waitFor(async () => (await fileNotice(app)) === 'deleted.txt was deleted on disk', { what: 'the notice' });
  assert.equal(await visibleToast(app), null);
  assert.equal(await activeTabName(app), 'deleted.txt');
  await runCommand(app, 'file.save');
  await waitForToast(app, 'Saved');
  assert.equal(await readFile(file, 'utf8'), 'first line\n');
  report('deleted while open: the deletion notice, then the save wrote the file again');
});

test('a file replaced while open and clean is reloaded, and the save keeps the new text', async () => {
  const file = path.join(files, 'replaced.txt');
  await writeFile(file, 'before\n');
  await openInPage(app, file);
  await waitForActiveTab(app, 'replaced.txt');
  // Another program writes a new file beside it and renames it over.
  const beside = path.join(files, 'replaced.txt.new');
  await writeFile(beside, 'after\r\n');
  const later = new Date(Date.now() + 5000);
  await utimes(beside, later, later);
  await rename(beside, file);
  await app.exec('window.dispatchEvent(new Event("focus"))');
  await waitFor(async () => (await activeEditorState(app))?.text === 'after\n', { what: 'reloaded text' });
  await dismissToast(app);
  await runCommand(app, 'file.save');
  await waitForToast(app, 'Saved');
  assert.equal(await readFile(file, 'utf8'), 'after\r\n');
  report('replaced while open: reloaded at focus, the save wrote the replacement back in its own line endings');
});

test('a folder removed while its document is open: the save fails with the system text and nothing is created', async () => {
  const dir = path.join(files, 'gone');
  await mkdir(dir);
  const file = path.join(dir, 'notes.md');
  await writeFile(file, '# notes\n');
  await openInPage(app, file);
  await waitForActiveTab(app, 'notes.md');
  await rm(dir, { recursive: true });
  await dismissToast(app);
  // The file is gone: a save first says so and writes nothing; the one
  // after it tries, and fails for want of the folder.
  await runCommand(app, 'file.save');
  await waitFor(async () => (await fileNotice(app)) === 'notes.md was deleted on disk', { what: 'the notice' });
  await runCommand(app, 'file.save');
  await waitForToast(app, `Could not save notes.md: ${ENOENT}`);
  await assert.rejects(stat(dir), { code: 'ENOENT' });
  assert.equal(await activeTabName(app), 'notes.md');
  report(`folder removed while open: toast "Could not save notes.md: ${ENOENT}"`);
});
