// The page's web process killed outright (SIGKILL), as a crash of the web
// engine ends it, while an unsaved Untitled document has its snapshot: the
// window starts the page again, says what happened, and the recovery question
// gives the text back. A page that dies again at once is not restarted in a
// loop: a native message says so and the editor ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import {
  launch,
  makeSandbox,
  sleep,
  waitFor,
  attachDesktop,
  typeInEditor,
  waitTabs,
  windowsNamed,
  xdotool,
} from '../e2e/support/app.mjs';
import { answerRecovery, recoveryQuestion, waitForSnapshots } from '../e2e/support/recovery.mjs';
import { alive } from '../e2e/support/process.mjs';
import { launchWatched, runCommand } from './support.mjs';

// The web process that holds the page: a child of the editor.
function webProcess(editor) {
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(editor)]).toString();
  const row = out
    .trim()
    .split('\n')
    .map((r) => r.trim().split(/\s+/))
    .find(([, comm]) => /^WebKitWebProc/.test(comm));
  return row ? Number(row[0]) : null;
}

async function killWebProcess(editor, not = null) {
  const pid = await waitFor(
    () => {
      const p = webProcess(editor);
      return p && p !== not ? p : null;
    },
    { what: 'the web process' },
  );
  process.kill(pid, 'SIGKILL');
  await waitFor(() => !alive(pid), { what: `web process ${pid} gone` });
  return pid;
}

test('a killed web process: the page comes back, says so, and offers the unsaved text', async () => {
  const sandbox = await makeSandbox('tolvane-page-crash');
  const app = await launch({ sandbox });
  try {
    const desktop = await attachDesktop(app);
    const editor = Number(xdotool('getwindowpid', desktop.main));
    await runCommand(app, 'file.new');
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'written before the crash');
    await waitForSnapshots(sandbox, (s) => s.some((snap) => snap.text === 'written before the crash'));

    await killWebProcess(editor);
    // WebDriver ends its session with the page it drove; from here on the
    // test is a user at the keyboard.
    const notice = await waitFor(() => windowsNamed('^Tolvane restarted its page$')[0] ?? null, { what: 'the notice' });
    await answerRecovery(await recoveryQuestion(), 'restore');
    xdotool('windowfocus', '--sync', notice);
    xdotool('key', 'Return');
    await waitFor(() => !windowsNamed('.').includes(notice), { what: 'the notice to close' });
    // The restored text is what Save writes.
    const saved = path.join(sandbox.files, 'restored.txt');
    await desktop.key('ctrl+s');
    await desktop.typeAndConfirm(await desktop.dialog('^Save'), saved);
    await waitFor(async () => (await readFile(saved, 'utf8').catch(() => null)) === 'written before the crash', {
      what: 'the restored text saved',
    });
    assert.ok(alive(editor));
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

// The message waits for its answer without holding up the editor: an exit
// request while it is up (SIGTERM from the system, as at logout) ends the
// editor as the answer does, once, with status 0 and no GLib critical.
test('a web process that dies again right after the restart: a native message, then the editor ends', async () => {
  const endings = {
    'the message answered': (message) => {
      xdotool('windowfocus', '--sync', message);
      xdotool('key', 'Return');
    },
    'SIGTERM while it is up': (message, editor) => process.kill(editor, 'SIGTERM'),
  };
  for (const [what, end] of Object.entries(endings)) {
    const { app, pid: editor, sandbox, ended } = await launchWatched('tolvane-page-crash');
    try {
      const first = await killWebProcess(editor);
      await waitFor(() => windowsNamed('^Tolvane restarted its page$')[0] ?? null, { what: 'the notice' });
      // The restarted page gets a moment to come up before it dies too.
      await waitFor(() => webProcess(editor) !== first && webProcess(editor), { what: 'the new web process' });
      await sleep(1500);
      await killWebProcess(editor, first);
      const message = await waitFor(() => windowsNamed('^Tolvane cannot go on$')[0] ?? null, { what: 'the message' });
      assert.ok(alive(editor), what);
      end(message, editor);
      assert.deepEqual(await ended(), { code: 0, criticals: [] }, what);
    } finally {
      await app.close();
      await sandbox.remove();
    }
  }
});
