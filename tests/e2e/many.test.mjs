// Many files at once on the real editor: forty files and a folder from the
// command line come up as forty tabs with one editor, the one in front, and
// the folder in the side panel; a file never shown
// takes another program's change and its deletion as an open one does, and
// shows, edits and saves through real keys; after Ctrl+Q a start without
// files brings all forty back with again only the one in front built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { attachDesktop, editorText, launch, makeSandbox, sleep, tabs, waitFor, waitTabs } from './support/app.mjs';

const COUNT = 40;
const names = Array.from({ length: COUNT }, (_, i) => `part_${String(i + 1).padStart(2, '0')}.py`);
const source = (name) => `# ${name}\ndef main():\n    return "${name}"\n`;
const editors = (app) => app.exec(`return document.querySelectorAll('.cm-editor').length`);

test('forty files and a folder open as forty tabs with one editor and the folder beside them; one never shown reloads, edits and saves; the session brings them back the same way', async () => {
  const sandbox = await makeSandbox('tolvane-many');
  const file = (name) => path.join(sandbox.files, name);
  for (const name of names) await writeFile(file(name), source(name));
  await mkdir(file('notes'));
  await writeFile(path.join(file('notes'), 'index.md'), '# index\n');
  const args = names.map(file);
  args.splice(5, 0, file('notes'));
  let app = await launch({ sandbox, args });
  try {
    let desktop = await attachDesktop(app);
    const all = names.map((n, i) => (i === COUNT - 1 ? `>${n}` : n));
    await waitTabs(app, all);
    await waitFor(async () => (await editorText(app)) === source(names[COUNT - 1]), { what: 'the last file shown' });
    assert.equal(await editors(app), 1, 'only the file in front has an editor');
    await waitFor(() => app.exec('return document.querySelector(".ne-tree-root")?.textContent === "notes"'), {
      what: 'the folder in the side panel',
    });

    // Another program rewrites the second file, never shown, and deletes the third.
    await writeFile(file(names[1]), '# rewritten elsewhere\n');
    await rm(file(names[2]));
    await desktop.key('alt+2');
    await waitFor(async () => (await editorText(app)) === '# rewritten elsewhere\n', {
      what: 'the second file with the text on disk',
    });
    await desktop.key('alt+3');
    await waitFor(async () => (await tabs(app))[2] === `>${names[2]}*`, { what: 'the deleted file unsaved' });
    assert.equal(await editorText(app), source(names[2]), 'the deleted file keeps its text');

    // The first file: shown, edited and saved with real keys.
    await desktop.key('alt+1');
    await waitFor(async () => (await editorText(app)) === source(names[0]), { what: 'the first file shown' });
    await desktop.key('ctrl+End', 'Return', 'x', 'ctrl+s');
    await waitFor(async () => (await readFile(file(names[0]), 'utf8')) === `${source(names[0])}\nx`, {
      what: 'the first file saved',
    });
    await waitFor(async () => (await tabs(app))[0] === `>${names[0]}`, { what: 'the first tab clean' });

    // The deleted file saved back, so that nothing is asked at the quit.
    await desktop.key('alt+3', 'ctrl+s');
    await waitFor(async () => (await readFile(file(names[2]), 'utf8').catch(() => null)) === source(names[2]), {
      what: 'the deleted file written back',
    });
    await desktop.key('alt+4');
    await waitFor(async () => (await tabs(app))[3] === `>${names[3]}`, { what: 'the fourth tab in front' });
    // The session is on record a moment after the last change.
    await sleep(2500);
    await desktop.key('ctrl+q');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    await app.close();

    app = await launch({ sandbox });
    desktop = await attachDesktop(app);
    await waitTabs(
      app,
      names.map((n, i) => (i === 3 ? `>${n}` : n)),
      'the session',
    );
    await waitFor(async () => (await editorText(app)) === source(names[3]), { what: 'the fourth file shown' });
    assert.equal(await editors(app), 1, 'only the file in front has an editor after the restore');
    await desktop.key('alt+2');
    await waitFor(async () => (await editorText(app)) === '# rewritten elsewhere\n', { what: 'the second file' });
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
