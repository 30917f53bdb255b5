// The questions and file dialogs a user meets, in the real editor under
// Xvfb with real keys: the unsaved-changes question asked with its document
// on screen, and the save dialogs starting in the folder the document
// belongs to rather than the one the editor was started from.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { access, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  editorText,
  launch,
  makeSandbox,
  attachDesktop,
  recordToasts,
  sleep,
  startApp,
  stopApp,
  story,
  typeInEditor,
  waitFor,
  waitTabs,
  waitToast,
  xdotool,
} from './support/app.mjs';
import { crash } from './support/process.mjs';
import { answerRecovery, recoveryQuestion, waitForSnapshots } from './support/recovery.mjs';

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

story(
  'quitting with Choose… asks about each unsaved document while that document is the one on screen',
  { name: 'tolvane-questions' },
  async ({ app, desktop }) => {
    await desktop.key('ctrl+n');
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'first draft');
    await desktop.key('ctrl+n');
    await waitTabs(app, ['Untitled*', '>Untitled']);
    await typeInEditor(app, 'second draft');

    // The question about both: Choose…, the third button, asks one by one.
    await desktop.key('ctrl+q');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Tab', 'Return');
    const first = await desktop.dialog();
    await waitTabs(app, ['>Untitled*', 'Untitled*'], 'the first draft brought to the front');
    assert.equal(await editorText(app), 'first draft');
    // Don't Save drops the draft that was on screen.
    await desktop.answer(first, 'Tab', 'Return');

    const second = await desktop.dialog();
    await waitTabs(app, ['>Untitled*'], 'the second draft on screen');
    assert.equal(await editorText(app), 'second draft');
    await desktop.answer(second, 'Escape');
    await sleep(300);
    await waitTabs(app, ['>Untitled*']);
    assert.equal(await editorText(app), 'second draft');
    assert.ok(desktop.running());
  },
);

/** The save dialog on screen, answered with a bare name: it lands in whatever folder the dialog opened in. */
async function saveWithName(desktop, name) {
  await desktop.typeAndConfirm(await desktop.dialog('^(Save|Export)'), name);
}

/** Export as PDF from the ⋯ menu. */
async function startExport(app) {
  await app.exec(`document.querySelector('.ne-overflow').click()`);
  await app.exec(
    `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
  );
}

test('save dialogs start in the document folder, the folder used last, or the documents folder', async () => {
  const sandbox = await makeSandbox('tolvane-folders');
  const project = path.join(sandbox.files, 'project');
  const documents = path.join(sandbox.env.HOME, 'Documents');
  await mkdir(project);
  await mkdir(documents);
  await writeFile(path.join(sandbox.env.XDG_CONFIG_HOME, 'user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  await writeFile(path.join(project, 'notes.md'), '# Notes\n');
  // Started from the sandbox's own folder, which the user never chose.
  const ctx = await startApp({ sandbox, args: ['project/notes.md'] });
  const { app, desktop } = ctx;
  try {
    await waitTabs(app, ['>notes.md']);

    // A new document with no folder used yet: the documents folder.
    await desktop.key('ctrl+n');
    await waitTabs(app, ['notes.md', '>Untitled']);
    await typeInEditor(app, 'fresh');
    await desktop.key('ctrl+s');
    await saveWithName(desktop, 'fresh.md');
    await waitTabs(app, ['notes.md', '>fresh.md']);
    assert.equal(await readFile(path.join(documents, 'fresh.md'), 'utf8'), 'fresh');

    // Save As of a file on disk: its own folder.
    await app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === 'notes.md').click()`);
    await waitTabs(app, ['>notes.md', 'fresh.md']);
    await desktop.key('ctrl+shift+s');
    await saveWithName(desktop, 'copy.md');
    await waitTabs(app, ['>copy.md', 'fresh.md']);
    assert.equal(await readFile(path.join(project, 'copy.md'), 'utf8'), '# Notes\n');

    // Export as PDF: the document's folder too.
    await startExport(app);
    await saveWithName(desktop, 'notes.pdf');
    await waitToast(app, 'Exported notes.pdf');
    assert.ok(await exists(path.join(project, 'notes.pdf')));

    // The next new document starts where the user saved last.
    await desktop.key('ctrl+n');
    await waitTabs(app, ['copy.md', 'fresh.md', '>Untitled']);
    // The export left the window reading; the new text is typed in the editor.
    await desktop.key('ctrl+1');
    await typeInEditor(app, 'later');
    await desktop.key('ctrl+s');
    await saveWithName(desktop, 'later.md');
    await waitFor(() => exists(path.join(project, 'later.md')), { what: 'later.md in the project folder' });

    for (const name of ['fresh.md', 'copy.md', 'notes.pdf', 'later.md'])
      assert.equal(await exists(path.join(sandbox.files, name)), false, `${name} went to the start folder`);
  } finally {
    await stopApp(ctx);
  }
});

test('after crash recovery, Ctrl+S writes the recovered text to its own file without a question', async () => {
  const sandbox = await makeSandbox('tolvane-recovered-save');
  const project = path.join(sandbox.files, 'project');
  await mkdir(project);
  const original = path.join(project, 'plan.md');
  await writeFile(original, 'old plan\n');
  let app = await launch({ sandbox, args: ['project/plan.md'] });
  try {
    await waitTabs(app, ['>plan.md']);
    await typeInEditor(app, 'new ');
    await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'new old plan\n');
    await crash(app);

    app = await launch({ sandbox });
    await answerRecovery(await recoveryQuestion(), 'restore');
    await recordToasts(app);
    const desktop = await attachDesktop(app);
    await waitTabs(app, ['>plan.md*']);

    await desktop.key('ctrl+s');
    await waitToast(app, 'Saved');
    assert.deepEqual(desktop.dialogs(), []);
    assert.equal(await readFile(original, 'utf8'), 'new old plan\n');
    assert.equal(await exists(path.join(sandbox.files, 'plan.md')), false);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

/** The editor's windows on screen, titled or not. */
function appWindows() {
  try {
    return xdotool('search', '--onlyvisible', '--class', 'tolvane').split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

/** One key to a window, without waiting for it to close. */
function press(id, key) {
  xdotool('mousemove', '1590', '1190');
  xdotool('windowfocus', '--sync', id);
  xdotool('key', '--clearmodifiers', key);
}
