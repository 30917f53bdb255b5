// Another program changes, deletes or replaces the files of open documents
// while the editor's window keeps the focus: every open file is watched, a
// clean document takes the change in place, a dirty one is told in its view,
// and no save writes over a change the user has not seen. Files are changed
// from a real shell; keys and clicks go through the X server.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import {
  clickElement,
  editorText,
  sleep,
  story,
  tabs,
  toasts,
  typeInEditor,
  waitFor,
  waitTabs,
} from './support/app.mjs';

/** Runs a shell command in the files' folder, as another program would. */
const shell = (dir, command) => execFileSync('sh', ['-c', command], { cwd: dir });

/** The shown editor's cursor as [line, column], both from 1. */
const cursor = (app) =>
  app.exec(`
    const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden]) .cm-content'));
    const head = view.state.selection.main.head;
    const line = view.state.doc.lineAt(head);
    return [line.number, head - line.from + 1];`);

/** The notice over the shown document, or null. */
const notice = (app) =>
  app.exec(`const n = document.querySelector('.ne-file-notice:not([hidden])');
    return n ? [n.querySelector('.ne-file-notice-text').textContent, ...[...n.querySelectorAll('button')].map((b) => b.textContent)] : null;`);

const waitNotice = async (app, pattern, what = `the notice ${pattern}`) => {
  let last;
  try {
    return await waitFor(async () => ((last = await notice(app)) && pattern.test(last[0]) ? last : null), { what });
  } catch (e) {
    throw new Error(`${e.message}; last ${JSON.stringify(last)}`);
  }
};

/** Clicks the notice's button with this label through the X server. */
const clickNotice = async (app, desktop, label) => {
  const index = (await notice(app)).indexOf(label);
  assert.ok(index > 0, `the notice has a ${label} button`);
  await clickElement(app, desktop, `.ne-file-notice button:nth-child(${index})`);
};

const lines = (n, word) => Array.from({ length: n }, (_, i) => `${word} ${i + 1}`).join('\n') + '\n';

story(
  'a clean file changed from a shell reloads in place at once: same tab, same cursor, one undo back',
  { name: 'tolvane-disk', files: { 'a.txt': lines(40, 'line'), 'b.txt': 'b\n', 'c.txt': 'c\n' } },
  async ({ app, desktop, sandbox }) => {
    await waitTabs(app, ['a.txt', 'b.txt', '>c.txt']);
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['>a.txt', 'b.txt', 'c.txt']);
    await desktop.key('ctrl+Home', 'Down', 'Down', 'End');
    assert.deepEqual(await cursor(app), [3, 7]);

    // Line 30 changes and a line is added above the cursor's; the window keeps the focus.
    shell(
      sandbox.files,
      `sed -i 's/^line 30$/line thirty/; 1i\\
first' a.txt`,
    );
    const wanted = 'first\n' + lines(40, 'line').replace('line 30\n', 'line thirty\n');
    await waitFor(async () => (await editorText(app)) === wanted, { what: 'the reload in place', timeout: 2000 });
    assert.deepEqual(await tabs(app), ['>a.txt', 'b.txt', 'c.txt']);
    // The cursor stays on its line of text, moved down with it.
    assert.deepEqual(await cursor(app), [4, 7]);
    assert.deepEqual(desktop.dialogs(), []);
    assert.equal(await notice(app), null);

    // Typing goes on where it was; undo takes back the typing, then the reload, in one step.
    await desktop.key('x');
    await waitFor(async () => (await editorText(app)).includes('line 3x\n'), { what: 'the key at the cursor' });
    await desktop.key('ctrl+z');
    await waitFor(async () => (await editorText(app)) === wanted, { what: 'the key undone' });
    await desktop.key('ctrl+z');
    await waitFor(async () => (await editorText(app)) === lines(40, 'line'), { what: 'the reload undone' });
    // The disk holds the other text: the old one is unsaved now.
    await waitTabs(app, ['>a.txt*', 'b.txt', 'c.txt']);

    // A background tab that is clean takes its change too, in its place.
    shell(sandbox.files, `printf 'b, from the shell\\n' > b.txt`);
    await sleep(1500);
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['a.txt*', '>b.txt', 'c.txt']);
    assert.equal(await editorText(app), 'b, from the shell\n');
    assert.deepEqual(await toasts(app), []);
  },
);

story(
  'Ctrl+S after another program changed the file asks first, on the active and on a background tab',
  { name: 'tolvane-disk', files: { 'a.txt': 'a\n', 'b.txt': 'b\n' } },
  async ({ app, desktop, sandbox, file }) => {
    await waitTabs(app, ['a.txt', '>b.txt']);
    // The active one: changed from the shell and saved at once, before any notice could say so.
    await typeInEditor(app, 'mine ');
    shell(sandbox.files, `printf 'theirs\\n' > b.txt`);
    await desktop.key('ctrl+s');
    let question = await desktop.dialog();
    // Return is Cancel: nothing is written.
    await desktop.answer(question, 'Return');
    assert.equal(await readFile(file('b.txt'), 'utf8'), 'theirs\n');
    await waitTabs(app, ['a.txt', '>b.txt*']);
    assert.equal(await editorText(app), 'mine b\n');
    assert.ok(!(await toasts(app)).includes('Saved'));

    // A background tab with unsaved text: its notice waits for it, and its Ctrl+S asks too.
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['>a.txt', 'b.txt*']);
    await typeInEditor(app, 'A ');
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['a.txt*', '>b.txt*']);
    shell(sandbox.files, `printf 'a, theirs\\n' > a.txt`);
    await sleep(1000);
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['>a.txt*', 'b.txt*']);
    assert.deepEqual(await waitNotice(app, /changed on disk$/), ['a.txt changed on disk', 'Reload', 'Keep Mine']);
    // The notice takes no keys: typing goes on into the editor.
    await desktop.key('B');
    await waitFor(async () => (await editorText(app)) === 'A Ba\n', { what: 'typing under the notice' });
    await desktop.key('ctrl+s');
    question = await desktop.dialog();
    await desktop.answer(question, 'Escape');
    assert.equal(await readFile(file('a.txt'), 'utf8'), 'a, theirs\n');

    // Overwrite is a choice: the first button.
    await desktop.key('ctrl+s');
    question = await desktop.dialog();
    await desktop.answer(question, 'shift+Tab', 'shift+Tab', 'Return');
    await waitFor(async () => (await readFile(file('a.txt'), 'utf8')) === 'A Ba\n', { what: 'the overwrite' });
    await waitTabs(app, ['>a.txt', 'b.txt*']);
    assert.equal(await notice(app), null);

    // Reload from the question takes the disk's text, the user's one undo away.
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['a.txt', '>b.txt*']);
    await desktop.key('ctrl+s');
    question = await desktop.dialog();
    await desktop.answer(question, 'shift+Tab', 'Return');
    await waitTabs(app, ['a.txt', '>b.txt']);
    assert.equal(await editorText(app), 'theirs\n');
    await desktop.key('ctrl+z');
    await waitFor(async () => (await editorText(app)) === 'mine b\n', { what: 'the user text back' });
    assert.equal(await readFile(file('b.txt'), 'utf8'), 'theirs\n');
  },
);

story(
  'a dirty document changed on disk: Keep Mine makes the next save write without asking',
  { name: 'tolvane-disk', files: { 'a.txt': 'a\n' }, prefs: { autosave: true } },
  async ({ app, desktop, sandbox, file }) => {
    await waitTabs(app, ['>a.txt']);
    await typeInEditor(app, 'mine ');
    shell(sandbox.files, `printf 'theirs\\n' > a.txt`);
    await waitNotice(app, /^a\.txt changed on disk$/);
    // Autosave never writes over it: it waits with the notice.
    await sleep(6500);
    assert.equal(await readFile(file('a.txt'), 'utf8'), 'theirs\n');
    await clickNotice(app, desktop, 'Keep Mine');
    assert.equal(await notice(app), null);
    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file('a.txt'), 'utf8')) === 'mine a\n', { what: 'the save' });
    assert.deepEqual(desktop.dialogs(), []);
  },
);

story(
  'a file deleted on disk: the notice, the marked tab, the text kept; Save writes it again',
  { name: 'tolvane-disk', files: { 'a.txt': 'a\n', 'b.txt': 'b\n' } },
  async ({ app, desktop, sandbox, file }) => {
    await waitTabs(app, ['a.txt', '>b.txt']);
    shell(sandbox.files, 'rm b.txt');
    assert.deepEqual(await waitNotice(app, /deleted/), ['b.txt was deleted on disk', 'Save', 'Close']);
    // Its text is nowhere else now: the tab says so, and a close would ask.
    await waitTabs(app, ['a.txt', '>b.txt*']);
    assert.equal(
      await app.exec(`return document.querySelector('.ne-tab[data-missing] .ne-tab-label')?.textContent ?? null`),
      'b.txt',
    );
    assert.equal(await editorText(app), 'b\n');
    await clickNotice(app, desktop, 'Save');
    await waitFor(async () => (await readFile(file('b.txt'), 'utf8').catch(() => null)) === 'b\n', {
      what: 'the file written again',
    });
    await waitTabs(app, ['a.txt', '>b.txt']);
    assert.equal(await notice(app), null);
    assert.equal(await app.exec(`return document.querySelector('.ne-tab[data-missing]')`), null);

    // Moved away and Ctrl+S after the notice: written again, nothing asked.
    shell(sandbox.files, 'mv b.txt b.moved');
    await waitNotice(app, /deleted/);
    await typeInEditor(app, 'more ');
    await desktop.key('ctrl+s');
    await waitFor(async () => (await readFile(file('b.txt'), 'utf8').catch(() => null)) === 'more b\n', {
      what: 'the save after the notice',
    });
    assert.deepEqual(desktop.dialogs(), []);
    assert.equal(await readFile(file('b.moved'), 'utf8'), 'b\n');
  },
);

story(
  'a reload that cannot read the file keeps the text, unsaved, and says why',
  { name: 'tolvane-disk', files: { 'notes.md': '# Notes\n', 'data.txt': 'data\n' } },
  async ({ app, desktop, sandbox }) => {
    await waitTabs(app, ['notes.md', '>data.txt']);
    // A clean document whose file became binary: no reload can take it.
    shell(sandbox.files, `printf 'bin\\000ary' > data.txt`);
    const [binary] = await waitNotice(app, /can't be read/);
    assert.match(binary, /^data\.txt changed on disk and can't be read: file contains NUL bytes/);
    assert.equal(await editorText(app), 'data\n');
    await waitTabs(app, ['notes.md', '>data.txt*']);

    // A dirty one whose path became a folder: Reload in the notice keeps the text too.
    await desktop.key('ctrl+Tab');
    await waitTabs(app, ['>notes.md', 'data.txt*']);
    await typeInEditor(app, 'kept ');
    shell(sandbox.files, 'rm notes.md && mkdir notes.md');
    await waitNotice(app, /^notes\.md changed on disk$/);
    await clickNotice(app, desktop, 'Reload');
    const [folder] = await waitNotice(app, /can't be read/);
    assert.match(folder, /^notes\.md changed on disk and can't be read: file error: Is a directory/);
    await waitTabs(app, ['>notes.md*', 'data.txt*']);
    assert.equal(await editorText(app), 'kept # Notes\n');
  },
);
