// How the editor ends when the system asks it to (SIGTERM) in the middle of
// the quit hand-shake: while the unsaved-changes question is up, and after
// the page has called quit_app but before the program is gone. Either way it
// ends once, with status 0, and without a GLib critical (which this run
// makes fatal: a second release of the application or a destroyed window
// used again would abort it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { root, sleep, typeInEditor, waitTabs } from '../e2e/support/app.mjs';
import { launchWatched } from './support.mjs';

test("SIGTERM while the unsaved-changes question is up asks nothing more; Don't Save ends with status 0", async () => {
  const { app, desktop, pid, sandbox, ended } = await launchWatched();
  try {
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'unsaved');
    await waitTabs(app, ['>Untitled*']);
    await desktop.key('ctrl+q');
    const question = await desktop.dialog();
    process.kill(pid, 'SIGTERM');
    process.kill(pid, 'SIGTERM');
    await sleep(800);
    assert.deepEqual(desktop.dialogs(), [question]);
    assert.ok(desktop.running());
    await desktop.answer(question, 'Tab', 'Return');
    assert.deepEqual(await ended(), { code: 0, criticals: [] });
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

// The page sends quit_app and, right behind it, the read of a large file
// while the editor is stopped, so that both arrive together when it goes on:
// the read keeps the main loop busy after quit_app, and what the system sends
// meanwhile lands between quit_app and the end it scheduled.
async function quitAppHeldOpen(app, pid, sandbox) {
  const big = path.join(sandbox.files, 'big.txt');
  await writeFile(big, 'x'.repeat(60 * 1024 * 1024));
  await app.exec(
    `const bridge = window.__TOLVANE__;
    setTimeout(() => {
      bridge.invoke('quit_app').catch(() => {});
      bridge.invoke('read_document', { path: arguments[0] }).catch(() => {});
    }, 300);`,
    big,
  );
  process.kill(pid, 'SIGSTOP');
  await sleep(1000);
  process.kill(pid, 'SIGCONT');
  await sleep(50);
}

test('after quit_app, before the program is gone: SIGTERM, or the close button, ends it once with status 0', async () => {
  const closeRequest = path.join(root, 'build/tools/x11-close-request');
  // The program may already be gone when the request comes: that is an
  // end too, and what counts is how it ended.
  const term = (pid) => {
    try {
      process.kill(pid, 'SIGTERM');
    } catch (e) {
      if (e.code !== 'ESRCH') throw e;
    }
  };
  const close = (desktop) => {
    try {
      execFileSync(closeRequest, [desktop.main], { stdio: 'ignore' });
    } catch {
      // the window was already gone
    }
  };
  const requests = {
    SIGTERM: ({ pid }) => term(pid),
    'the close button': ({ desktop }) => close(desktop),
    both: ({ pid, desktop }) => {
      close(desktop);
      term(pid);
    },
  };
  for (const [what, request] of Object.entries(requests)) {
    const watched = await launchWatched();
    try {
      await quitAppHeldOpen(watched.app, watched.pid, watched.sandbox);
      request(watched);
      assert.deepEqual(await watched.ended(), { code: 0, criticals: [] }, what);
    } finally {
      await watched.app.close();
      await watched.sandbox.remove();
    }
  }
});
