// Ten crashes in a row, each 5 s after the last edit: every next start
// offers the text back, and Restore gives exactly what was typed, in the
// same untitled document (no name grows a mark). Each round types on in the
// restored document, so the recovery of a recovered document is tested too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { launch, makeSandbox, sleep, attachDesktop, editorText, typeInEditor, waitTabs } from '../e2e/support/app.mjs';
import { crash } from '../e2e/support/process.mjs';
import { answerRecovery, recoveryQuestion, waitForSnapshots } from '../e2e/support/recovery.mjs';
import { report, runCommand } from './support.mjs';

const CRASHES = 10;
// The kill comes a few seconds after the last edit, as a crash while the
// user reads what they wrote would.
const KILL_AFTER_MS = 5500;

test(`a crash 5 s after an edit, ${CRASHES} times: the next start offers the text`, async () => {
  const sandbox = await makeSandbox('tolvane-crash');
  let app = await launch({ sandbox });
  let expected = '';
  const landed = [];
  let offered = 0;
  try {
    await runCommand(app, 'file.new');
    await waitTabs(app, ['>Untitled']);
    for (let round = 1; round <= CRASHES; round++) {
      const line = `round ${round}: ${'word '.repeat(round)}`.trim();
      if (expected) {
        // Typing goes on at the end of the restored text, wherever the cursor was left.
        await app.exec(`const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden])'));
          view.dispatch({ selection: { anchor: view.state.doc.length } });`);
        await typeInEditor(app, Key.ENTER + line);
      } else {
        await typeInEditor(app, line);
      }
      const typedAt = Date.now();
      expected = expected ? `${expected}\n${line}` : line;
      assert.equal(await editorText(app), expected, `round ${round}: typed`);

      const want = expected;
      const snapshot = waitForSnapshots(sandbox, (s) => s.some((snap) => snap.text === want), {
        timeout: KILL_AFTER_MS - 100,
      }).then(
        () => landed.push(Date.now() - typedAt),
        () => {},
      );
      await sleep(KILL_AFTER_MS - (Date.now() - typedAt));
      await snapshot;
      await crash(app);

      app = await launch({ sandbox });
      await answerRecovery(await recoveryQuestion(), 'restore');
      await waitTabs(app, ['>Untitled*'], `round ${round}: the recovered document`);
      assert.equal(await editorText(app), expected, `round ${round}: the recovered text`);
      offered++;
      // Without a window manager the closed question leaves the keyboard to
      // nobody: give it back to the main window before typing on.
      (await attachDesktop(app)).focusMain();
    }
  } finally {
    await app.close();
    await sandbox.remove();
  }
  report(
    `crash 5 s after an edit: ${CRASHES} crashes, ${offered} offered and restored with the exact text, ${CRASHES - offered} lost`,
  );
  report(
    `crash 5 s after an edit: snapshot on disk ${Math.min(...landed)}-${Math.max(...landed)} ms after the last key (${landed.length} of ${CRASHES} seen before the kill)`,
  );
});
