// Pictures that could freeze the window or exhaust memory, shown by the real
// editor in Read: eight references to 64 MiB pictures (sparse files that
// begin as PNGs), and a FIFO and a device named like pictures, which must be
// refused without being opened; and a pasted picture that cannot be written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { open, readdir, symlink, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { readFileSync } from 'node:fs';
import { editorText, startApp, stopApp, waitFor } from '../e2e/support/app.mjs';
import { bindReadOnly, unmount, waitForToast } from './support.mjs';
import { editorPid } from '../e2e/support/process.mjs';

const MiB = 1024 * 1024;
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/** A 64 MiB file that starts as a PNG and is a hole after that. */
async function sparsePicture(file) {
  const handle = await open(file, 'w');
  await handle.write(PNG_SIGNATURE, 0, PNG_SIGNATURE.length, 0);
  await handle.truncate(64 * MiB);
  await handle.close();
}

/** The most memory the process has held so far, in MiB. */
const peakMiB = (pid) => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

const picturesDone = (app) =>
  app.exec(`const imgs = [...document.querySelectorAll('.ne-read-scroller:not([hidden]) img')];
    return imgs.length > 0 && imgs.every((i) => i.complete) ? imgs.length : 0;`);

test('eight references to 64 MiB pictures load without the host holding them all at once', async () => {
  const names = Array.from({ length: 8 }, (_, i) => `big-${i}.png`);
  const ctx = await startApp({
    name: 'tolvane-pictures',
    files: { 'gallery.md': '# Gallery\n\n' + names.map((n) => `![${n}](${n})\n`).join('\n') },
  });
  try {
    const { app, desktop, file } = ctx;
    for (const name of names) await sparsePicture(file(name));
    const pid = editorPid(app);
    const before = peakMiB(pid);
    await desktop.key('ctrl+3');
    await waitFor(() => picturesDone(app), { timeout: 120000, what: 'all eight pictures answered' });
    // Read whole and all at once they took some 600 MiB more, and the
    // window stood still meanwhile; streamed within the budget they take
    // little of the host's memory.
    const grew = peakMiB(pid) - before;
    assert.ok(grew < 300, `the host grew by ${Math.round(grew)} MiB while serving the pictures`);
    // The window still answers.
    await desktop.key('ctrl+1');
    await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden])')`), {
      what: 'the editor back',
    });
  } finally {
    await stopApp(ctx);
  }
});

test('a FIFO or a device named like a picture is refused without being opened', async () => {
  const ctx = await startApp({
    name: 'tolvane-pictures',
    files: { 'odd.md': '# Odd\n\n![pipe](pipe.png)\n\n![zero](zero.png)\n\n![ok](ok.png)\n' },
  });
  let writer;
  try {
    const { app, desktop, file } = ctx;
    execFileSync('mkfifo', [file('pipe.png')]);
    await symlink('/dev/zero', file('zero.png'));
    await writeFile(file('ok.png'), Buffer.concat([PNG_SIGNATURE, Buffer.alloc(32)]));
    // A writer that gets through only once something opens the FIFO to read.
    writer = spawn('sh', ['-c', `echo x > '${file('pipe.png')}'`], { stdio: 'ignore' });
    const opened = new Promise((resolve) => writer.on('exit', () => resolve(true)));

    await desktop.key('ctrl+3');
    await waitFor(() => picturesDone(app), { what: 'the three pictures answered' });
    const statuses = await app.driver.executeAsyncScript(
      `const done = arguments[0];
      Promise.all([...document.querySelectorAll('.ne-article img')].map((i) =>
        fetch(i.src).then((r) => [i.alt, r.status], () => [i.alt, 'failed']))).then(done);`,
    );
    assert.deepEqual(Object.fromEntries(statuses), { pipe: 404, zero: 404, ok: 200 });
    // Given time to get through, the writer is still waiting: nobody opened the FIFO.
    const verdict = await Promise.race([opened, new Promise((r) => setTimeout(() => r(false), 2000))]);
    assert.equal(verdict, false, 'the FIFO was opened');
  } finally {
    writer?.kill();
    await stopApp(ctx);
  }
});

// A picture pasted (the real clipboard, Ctrl+V) into a document whose folder
// turned read-only: the system's reason is shown, no link goes in for a file
// that is not there, and nothing is left in the folder.
test('a picture pasted beside a document on a read-only folder is refused with the reason, and nothing is inserted', async (t) => {
  const ctx = await startApp({ name: 'tolvane-pictures', files: { 'ro.md': 'Text\n' } });
  const folder = ctx.file('');
  try {
    const { app, desktop } = ctx;
    const png = path.join(os.tmpdir(), `tolvane-paste-${process.pid}.png`);
    await writeFile(png, Buffer.concat([PNG_SIGNATURE, Buffer.alloc(32)]));
    const failure = bindReadOnly(folder);
    if (failure) return t.skip(`cannot bind-mount read-only: ${failure}`);
    execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', png], { stdio: 'ignore' });
    await desktop.key('ctrl+End', 'ctrl+v');
    await waitForToast(app, /^The picture could not be saved: file error: Read-only file system/);
    assert.equal(await editorText(app), 'Text\n');
    assert.deepEqual(await readdir(folder), ['ro.md']);
  } finally {
    await unmount(folder);
    await stopApp(ctx);
  }
});
