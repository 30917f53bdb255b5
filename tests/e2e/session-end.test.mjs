// Ending the desktop session while work is unsaved. The session manager is
// the one fake here (tests/tools/session-manager.c): a stand-in on the test's
// own session bus that records the inhibitions GTK asks for and can send the
// query that a logout sends. The editor holds off the logout exactly while a
// document has unsaved changes, and the query itself starts the quit
// hand-shake.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { launch, root, waitFor, attachDesktop, typeInEditor, waitTabs } from './support/app.mjs';

function startSessionManager() {
  const proc = spawn(path.join(root, 'build/tools/session-manager'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let rest = '';
  proc.stdout.on('data', (chunk) => {
    const parts = (rest + chunk).split('\n');
    rest = parts.pop();
    lines.push(...parts);
  });
  return {
    lines,
    async line(pattern, what) {
      return waitFor(() => lines.find((l) => pattern.test(l)) ?? null, { what });
    },
    queryEnd() {
      proc.stdin.write('query-end\n');
    },
    stop() {
      proc.kill();
    },
  };
}

test('unsaved work holds off the logout until it is gone; the logout query asks about it first', async () => {
  const session = startSessionManager();
  let app;
  try {
    await session.line(/^ready$/, 'the session manager');
    app = await launch();
    const desktop = await attachDesktop(app);
    await session.line(/^register /, 'the editor registering with the session');
    assert.deepEqual(
      session.lines.filter((l) => /^inhibit/.test(l)),
      [],
    );

    await app.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'not saved yet');
    await waitTabs(app, ['>Untitled*']);
    const inhibit = await session.line(/^inhibit /, 'the logout inhibited');
    const [, flags, cookie, ...reason] = inhibit.split(' ');
    assert.equal(Number(flags) & 1, 1, 'GTK_APPLICATION_INHIBIT_LOGOUT');
    assert.equal(reason.join(' '), 'Documents have unsaved changes');

    // The logout asks: the quit hand-shake's question comes up; Cancel keeps
    // the text, and the logout stays held off.
    session.queryEnd();
    await desktop.answer(await desktop.dialog(), 'Escape');
    await waitTabs(app, ['>Untitled*']);
    assert.deepEqual(
      session.lines.filter((l) => /^uninhibit/.test(l)),
      [],
    );

    // Closed without saving: nothing is unsaved, the logout may go on.
    await app.invoke('event.emit', { event: 'ne:close-tab', payload: null });
    await desktop.answer(await desktop.dialog(), 'Tab', 'Return');
    await waitTabs(app, []);
    await session.line(new RegExp(`^uninhibit ${cookie}$`), 'the inhibition released');
    assert.equal(session.lines.filter((l) => /^inhibit/.test(l)).length, 1);
  } finally {
    await app?.close();
    await app?.sandbox.remove();
    session.stop();
  }
});
