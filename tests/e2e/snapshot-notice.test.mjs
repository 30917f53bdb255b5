// When unsaved text cannot reach the snapshot folder, the real editor says
// so and keeps saying so until a snapshot is written again. The folder is a
// real small file system of its own: full, or mounted read-only.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { attachDesktop, launch, makeSandbox, sleep, waitFor, waitTabs, xdotool } from './support/app.mjs';
import { snapshotFolder, storedSnapshots } from './support/recovery.mjs';

// The notice among those shown (they stay until dismissed), or null.
const notice = (app) =>
  app.exec(`return [...document.querySelectorAll('.ne-notice-title')].map((el) => el.textContent)
    .find((t) => t.startsWith('Unsaved changes are not protected')) ?? null;`);

const CASES = [
  {
    what: 'the disk is full',
    reason: /^Unsaved changes are not protected: No space left on device/,
    // A filler takes every block the folder's file system has left.
    async spoil(folder) {
      try {
        execFileSync('dd', ['if=/dev/zero', `of=${path.join(folder, 'filler')}`, 'bs=4k'], { stdio: 'ignore' });
      } catch {
        // dd ends with "no space left", which is the point
      }
    },
    async mend(folder) {
      await rm(path.join(folder, 'filler'));
    },
  },
  {
    what: 'the folder is read-only',
    reason: /^Unsaved changes are not protected: Read-only file system/,
    async spoil(folder) {
      execFileSync('mount', ['-o', 'remount,ro', folder]);
    },
    async mend(folder) {
      execFileSync('mount', ['-o', 'remount,rw', folder]);
    },
  },
];

for (const c of CASES) {
  test(`when ${c.what}, a notice says the unsaved text is not protected until a snapshot is written`, async () => {
    const sandbox = await makeSandbox('tolvane-unprotected');
    const folder = snapshotFolder(sandbox);
    await mkdir(folder, { recursive: true });
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', folder]);
    const file = path.join(sandbox.files, 'notes.txt');
    await writeFile(file, 'kept\n');
    const app = await launch({ sandbox, args: [file] });
    try {
      const desktop = await attachDesktop(app);
      await waitTabs(app, ['>notes.txt']);
      await c.spoil(folder);
      desktop.focusMain();
      xdotool('type', '--delay', '20', 'at risk ');
      await waitTabs(app, ['>notes.txt*']);
      const said = await waitFor(async () => await notice(app), { what: 'the notice' });
      assert.match(said, c.reason);
      // It stays while typing goes on and nothing can be written.
      xdotool('type', '--delay', '20', 'still ');
      await sleep(1500);
      assert.match(await notice(app), c.reason);
      assert.deepEqual(await storedSnapshots(sandbox), []);

      // Room again: the next try writes the text, and the notice goes.
      await c.mend(folder);
      xdotool('type', '--delay', '20', 'safe ');
      await waitFor(async () => (await notice(app)) === null, { what: 'the notice gone' });
      const [snap] = await waitFor(async () => {
        const s = await storedSnapshots(sandbox);
        return s.length === 1 ? s : null;
      });
      assert.equal(snap.text, 'at risk still safe kept\n');
    } finally {
      await app.close();
      try {
        execFileSync('umount', [folder]);
      } catch {}
      await sandbox.remove();
    }
  });
}
