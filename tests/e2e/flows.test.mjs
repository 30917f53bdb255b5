// Opening, saving, closing and quitting in the real editor, with real files,
// the real GTK menu and the real native dialogs answered from the keyboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, readFile, rename, rm, stat, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  binary,
  launch,
  makeSandbox,
  sleep,
  waitFor,
  editorText,
  tabs,
  toasts,
  typeInEditor,
  waitTabs,
  waitToast,
  xdotool,
  startApp,
  stopApp,
  story,
} from './support/app.mjs';
import { storedSnapshots } from './support/recovery.mjs';

const clickTab = (app, name) =>
  app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === arguments[0]).click()`, name);

/** Another program rewrites the file; its time moves on by whole seconds so that no clock can miss it. */
async function changeOnDisk(file, text, seconds) {
  const before = (await stat(file)).mtime;
  await writeFile(file, text);
  const when = new Date(before.getTime() + seconds * 1000);
  await utimes(file, when, when);
}

const waitBytes = (file, expected, what = `${path.basename(file)} on disk`) =>
  waitFor(async () => Buffer.compare(await readFile(file), expected) === 0, { what });

/** The text in one of the four encodings, with the given line breaks. */
function encode(text, encoding, eol) {
  const t = eol === 'crlf' ? text.replace(/\n/g, '\r\n') : text;
  switch (encoding) {
    case 'utf-8':
      return Buffer.from(t, 'utf8');
    case 'utf-8-bom':
      return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(t, 'utf8')]);
    case 'utf-16le':
      return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(t, 'utf16le')]);
    case 'utf-16be':
      return Buffer.concat([Buffer.from([0xfe, 0xff]), Buffer.from(t, 'utf16le').swap16()]);
  }
  throw new Error(encoding);
}

// ---------------------------------------------------------------------------
// Where files come from

story(
  'a file named on the command line opens at start',
  // Relative, as typed in a shell: the editor runs in the sandbox's folder.
  { name: 'tolvane-flows', files: { 'notes.txt': 'from the command line\n' } },
  async ({ app }) => {
    await waitTabs(app, ['>notes.txt']);
    assert.equal(await editorText(app), 'from the command line\n');
    assert.equal(await app.exec('return document.title'), 'notes.txt \u2014 Tolvane');
  },
);

test('a second launch hands its two files to the running editor, which opens them', async () => {
  const sandbox = await makeSandbox('tolvane-flows-unique');
  const ctx = await startApp({ sandbox, args: ['--automation-unique'] });
  try {
    await writeFile(ctx.file('one.md'), '# one\n');
    await writeFile(ctx.file('two.txt'), 'two\n');
    const second = spawn(binary, ['one.md', 'two.txt'], {
      cwd: sandbox.files,
      env: { ...process.env, ...sandbox.env },
      stdio: 'ignore',
    });
    assert.equal(await new Promise((r) => second.on('exit', r)), 0);
    await waitTabs(ctx.app, ['one.md', '>two.txt']);
    assert.equal(await editorText(ctx.app), 'two\n');
  } finally {
    await stopApp(ctx);
  }
});

story(
  'three files dropped on the window, one of them refused: two open and one toast says why',
  {
    name: 'tolvane-flows',
    // A picture's bytes, whose NULs make it no text whatever its name.
    files: { 'one.md': 'x\n', 'photo.png': Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0x0d]), 'three.js': 'x\n' },
    args: [],
  },
  async ({ app, file }) => {
    // The host turns a drop on the window into this event with the dropped paths.
    await app.invoke('event.emit', {
      event: 'window:drop',
      payload: [file('one.md'), file('photo.png'), file('three.js')],
    });
    await waitTabs(app, ['one.md', '>three.js']);
    assert.deepEqual(await toasts(app), [
      'Could not open photo.png: file contains NUL bytes, refusing to open it as text',
    ]);
  },
);

story(
  'a recent file that vanished is reported and stays in the list',
  async () => {
    const sandbox = await makeSandbox('tolvane-flows');
    await writeFile(path.join(sandbox.files, 'kept.md'), 'kept\n');
    return {
      sandbox,
      prefs: { recentFiles: [path.join(sandbox.files, 'gone.md'), path.join(sandbox.files, 'kept.md')] },
    };
  },
  async ({ app, file, sandbox }) => {
    const gone = file('gone.md');
    await app.exec(`[...document.querySelectorAll('.ne-recent')].find((b) => b.title === arguments[0]).click()`, gone);
    const shown = await waitToast(app, /^Could not open gone\.md: /);
    assert.match(shown, /^Could not open gone\.md: .+/);
    assert.deepEqual(await tabs(app), []);
    const listed = await app.exec(`return [...document.querySelectorAll('.ne-recent')].map((b) => b.title)`);
    assert.deepEqual(listed, [gone, file('kept.md')]);
    const stored = JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
    assert.deepEqual(stored.prefs.recentFiles, [gone, file('kept.md')]);
  },
);

// ---------------------------------------------------------------------------
// Saving

test('saving after an edit writes every encoding and line-ending style back as it was read', async () => {
  const sandbox = await makeSandbox('tolvane-flows');
  const text = 'first line\nsecond ä line\n';
  const cases = [];
  for (const encoding of ['utf-8', 'utf-8-bom', 'utf-16le', 'utf-16be']) {
    for (const eol of ['lf', 'crlf']) {
      const name = `${encoding}-${eol}.txt`;
      await writeFile(path.join(sandbox.files, name), encode(text, encoding, eol));
      cases.push({ name, encoding, eol });
    }
  }
  const ctx = await startApp({ sandbox, args: cases.map((c) => c.name) });
  try {
    await waitFor(async () => (await tabs(ctx.app)).length === cases.length, { what: 'all files open' });
    for (const { name, encoding, eol } of cases) {
      await clickTab(ctx.app, name);
      await waitFor(async () => (await tabs(ctx.app)).includes(`>${name}`), { what: `${name} active` });
      assert.equal(await editorText(ctx.app), text, name);
      await typeInEditor(ctx.app, 'X');
      await ctx.desktop.key('ctrl+s');
      await waitBytes(ctx.file(name), encode(`X${text}`, encoding, eol), `${name} saved in its own form`);
    }
    assert.ok((await toasts(ctx.app)).filter((t) => t === 'Saved').length === cases.length);
  } finally {
    await stopApp(ctx);
  }
});

test('a text that begins with U+FEFF keeps it: opened, saved untouched and opened again, in every encoding', async () => {
  const sandbox = await makeSandbox('tolvane-flows');
  // Each encoding with and without a U+FEFF as the text's first character
  // (after the byte-order mark, where the encoding has one), and one file
  // whose first character the user types as U+FEFF. UTF-8 without a mark
  // has no such text: its bytes are those of a marked file.
  const cases = [];
  for (const encoding of ['utf-8', 'utf-8-bom', 'utf-16le', 'utf-16be']) {
    for (const text of encoding === 'utf-8' ? ['a\n'] : ['a\n', '\ufeffa\n']) {
      const name = `${encoding}-${text.length}.txt`;
      await writeFile(path.join(sandbox.files, name), encode(text, encoding, 'lf'));
      cases.push({ name, encoding, text });
    }
  }
  const typed = { name: 'typed.txt', encoding: 'utf-16le', text: '\ufeffb\n' };
  await writeFile(path.join(sandbox.files, typed.name), encode('b\n', typed.encoding, 'lf'));
  const names = [...cases, typed].map((c) => c.name);

  let ctx = await startApp({ sandbox, args: names });
  try {
    await waitFor(async () => (await tabs(ctx.app)).length === names.length, { what: 'all files open' });
    const saved = async () => (await toasts(ctx.app)).filter((t) => t === 'Saved').length;
    for (const { name, encoding, text } of cases) {
      await clickTab(ctx.app, name);
      await waitFor(async () => (await tabs(ctx.app)).includes(`>${name}`), { what: `${name} active` });
      assert.equal(await editorText(ctx.app), text, `${name} as opened`);
      const before = await saved();
      await ctx.desktop.key('ctrl+s');
      await waitFor(async () => (await saved()) > before, { what: `${name} saved` });
      assert.deepEqual(await readFile(ctx.file(name)), encode(text, encoding, 'lf'), `${name} saved untouched`);
    }
    await clickTab(ctx.app, typed.name);
    await waitFor(async () => (await tabs(ctx.app)).includes(`>${typed.name}`), { what: 'typed.txt active' });
    ctx.desktop.focusMain();
    xdotool('key', 'ctrl+Home');
    xdotool('type', '\ufeff');
    await waitFor(async () => (await editorText(ctx.app)) === typed.text, { what: 'U+FEFF typed' });
    await ctx.desktop.key('ctrl+s');
    await waitBytes(ctx.file(typed.name), encode(typed.text, typed.encoding, 'lf'));
  } finally {
    await ctx.app.close();
  }

  ctx = await startApp({ sandbox, args: names });
  try {
    await waitFor(async () => (await tabs(ctx.app)).length === names.length, { what: 'all files open again' });
    for (const { name, text } of [...cases, typed]) {
      await clickTab(ctx.app, name);
      await waitFor(async () => (await tabs(ctx.app)).includes(`>${name}`), { what: `${name} active` });
      assert.equal(await editorText(ctx.app), text, `${name} opened again`);
    }
  } finally {
    await stopApp(ctx);
  }
});

story(
  'Save on an untitled document asks where: cancelled it stays unsaved, given a name it is written',
  { name: 'tolvane-flows' },
  async ({ app, desktop, file }) => {
    await desktop.key('ctrl+n');
    await waitTabs(app, ['>Untitled']);
    await typeInEditor(app, 'a plan');
    await waitTabs(app, ['>Untitled*']);

    await desktop.key('ctrl+s');
    await desktop.answer(await desktop.dialog('^Save$'), 'Escape');
    await sleep(500);
    await waitTabs(app, ['>Untitled*']);
    assert.deepEqual(await toasts(app), []);

    await desktop.key('ctrl+s');
    await desktop.typeAndConfirm(await desktop.dialog('^Save$'), file('plan.md'));
    await waitTabs(app, ['>plan.md']);
    assert.equal(await readFile(file('plan.md'), 'utf8'), 'a plan');
    assert.deepEqual(await toasts(app), ['Saved']);
  },
);

// ---------------------------------------------------------------------------
// Closing and quitting

story(
  "closing a dirty tab: Cancel keeps it, Save writes it, Don't Save drops the edit",
  { name: 'tolvane-flows', files: { 'a.txt': 'a\n', 'b.txt': 'b\n', 'c.txt': 'c\n' } },
  async ({ app, desktop, file }) => {
    await waitTabs(app, ['a.txt', 'b.txt', '>c.txt']);
    // c: Cancel (Escape dismisses the box, which counts as Cancel), then Save (the default button).
    await typeInEditor(app, 'c+');
    await desktop.key('ctrl+w');
    await desktop.answer(await desktop.dialog(), 'Escape');
    await waitTabs(app, ['a.txt', 'b.txt', '>c.txt*']);
    await desktop.key('ctrl+w');
    await desktop.answer(await desktop.dialog(), 'Return');
    await waitTabs(app, ['a.txt', '>b.txt']);
    assert.equal(await readFile(file('c.txt'), 'utf8'), 'c+c\n');
    // b: Don't Save, the second button.
    await typeInEditor(app, 'b+');
    await desktop.key('ctrl+w');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Return');
    await waitTabs(app, ['>a.txt']);
    assert.equal(await readFile(file('b.txt'), 'utf8'), 'b\n');
    // The third button is Cancel too.
    await typeInEditor(app, 'a+');
    await desktop.key('ctrl+w');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Tab', 'Return');
    await waitTabs(app, ['>a.txt*']);
    assert.deepEqual(await toasts(app), []);
  },
);

story(
  "quitting with the second of three dirty: Cancel keeps two open, Don't Save exits",
  { name: 'tolvane-flows', files: { 'a.txt': 'a\n', 'b.txt': 'b\n', 'c.txt': 'c\n' } },
  async ({ app, desktop, file, sandbox }) => {
    await waitTabs(app, ['a.txt', 'b.txt', '>c.txt']);
    await clickTab(app, 'b.txt');
    await waitTabs(app, ['a.txt', '>b.txt', 'c.txt']);
    await typeInEditor(app, 'b+');
    await waitTabs(app, ['a.txt', '>b.txt*', 'c.txt']);

    await desktop.key('ctrl+q');
    const question = await desktop.dialog();
    // The system asking the editor to end while the question is up asks nothing more.
    process.kill(Number(xdotool('getwindowpid', desktop.main)), 'SIGTERM');
    await sleep(1000);
    assert.deepEqual(desktop.dialogs(), [question]);
    await desktop.answer(question, 'Escape');
    await waitTabs(app, ['>b.txt*', 'c.txt']);
    assert.ok(desktop.running());
    // The quit left b's text in a snapshot.
    assert.ok((await storedSnapshots(sandbox)).some((snap) => snap.text === 'b+b\n'));

    await desktop.key('ctrl+q');
    await desktop.answer(await desktop.dialog(), 'Tab', 'Return');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    assert.equal(await readFile(file('b.txt'), 'utf8'), 'b\n');
    // A completed quit leaves no snapshot to offer at the next start.
    assert.deepEqual(await storedSnapshots(sandbox), []);
  },
);

// ---------------------------------------------------------------------------
// Changes on disk

story(
  'a clean document changed by another program is reloaded in its place, also when only the window coming back sees it',
  { name: 'tolvane-flows', files: { 'a.txt': 'a\n', 'b.txt': 'b\n' } },
  async ({ app, desktop, file }) => {
    await waitTabs(app, ['a.txt', '>b.txt']);
    await clickTab(app, 'a.txt');
    await waitTabs(app, ['>a.txt', 'b.txt']);
    await changeOnDisk(file('a.txt'), 'a, rewritten\n', 5);
    await desktop.refocus();
    await waitFor(async () => (await editorText(app)) === 'a, rewritten\n', { what: 'the reload' });
    await waitTabs(app, ['>a.txt', 'b.txt']);
    assert.deepEqual(desktop.dialogs(), []);
  },
);

story(
  'a dirty document changed on disk gets a notice, never a dialog; Keep Mine holds until the file changes again',
  { name: 'tolvane-flows', files: { 'a.txt': 'a\n' } },
  async ({ app, desktop, file }) => {
    const noticeText = () =>
      app.exec(
        `return document.querySelector('.ne-file-notice:not([hidden]) .ne-file-notice-text')?.textContent ?? null`,
      );
    const clickNotice = (label) =>
      app.exec(
        `[...document.querySelectorAll('.ne-file-notice button')].find((b) => b.textContent === arguments[0]).click()`,
        label,
      );
    await waitTabs(app, ['>a.txt']);
    await typeInEditor(app, 'mine ');
    await changeOnDisk(file('a.txt'), 'theirs\n', 5);
    await waitFor(async () => (await noticeText()) === 'a.txt changed on disk', { what: 'the notice' });
    // Coming back to the window asks nothing.
    await desktop.refocus();
    await sleep(1000);
    assert.deepEqual(desktop.dialogs(), []);
    await clickNotice('Keep Mine');
    await waitFor(async () => (await noticeText()) === null, { what: 'the notice gone' });
    await waitTabs(app, ['>a.txt*']);
    assert.equal(await editorText(app), 'mine a\n');

    // The same disk state is not told again.
    await desktop.refocus();
    await sleep(1500);
    assert.equal(await noticeText(), null);

    await changeOnDisk(file('a.txt'), 'theirs, again\n', 10);
    await waitFor(async () => (await noticeText()) === 'a.txt changed on disk', { what: 'the second notice' });
    await clickNotice('Reload');
    await waitTabs(app, ['>a.txt']);
    assert.equal(await editorText(app), 'theirs, again\n');
    assert.equal(await readFile(file('a.txt'), 'utf8'), 'theirs, again\n');
    assert.deepEqual(desktop.dialogs(), []);
  },
);

// ---------------------------------------------------------------------------
// Autosave

story(
  'autosave writes 5 s after the last key, and reports a failing write once',
  async () => {
    const sandbox = await makeSandbox('tolvane-flows');
    await mkdir(path.join(sandbox.files, 'project'));
    await writeFile(path.join(sandbox.files, 'project/todo.txt'), 'todo\n');
    return { sandbox, args: ['project/todo.txt'], prefs: { autosave: true } };
  },
  async ({ app, file }) => {
    const target = file('project/todo.txt');
    await waitTabs(app, ['>todo.txt']);
    await typeInEditor(app, 'a');
    await sleep(2500);
    await typeInEditor(app, 'b');
    const lastKey = Date.now();
    // Five seconds after the first key, but not after the last: nothing yet.
    await sleep(4000 - (Date.now() - lastKey));
    assert.equal(await readFile(target, 'utf8'), 'todo\n');
    await waitFor(async () => (await readFile(target, 'utf8')) === 'abtodo\n', { what: 'the autosave', timeout: 6000 });
    await waitTabs(app, ['>todo.txt']);
    assert.deepEqual(await toasts(app), []);

    // The file's folder is replaced by a plain file: the write fails for real.
    await rename(file('project'), file('project.moved'));
    await writeFile(file('project'), 'not a folder');
    await typeInEditor(app, 'c');
    const failure = await waitToast(app, /^Could not save todo\.txt: /, 'the autosave failure');
    await typeInEditor(app, 'd');
    await sleep(7000);
    await typeInEditor(app, 'e');
    await sleep(7000);
    assert.deepEqual(
      (await toasts(app)).filter((t) => t.startsWith('Could not save')),
      [failure],
    );

    // The folder comes back and the next autosave works again.
    await rm(file('project'));
    await rename(file('project.moved'), file('project'));
    await typeInEditor(app, 'f');
    await waitFor(async () => (await readFile(target, 'utf8')) === 'abcdeftodo\n', {
      what: 'the autosave after the failure',
      timeout: 8000,
    });
  },
);

// ---------------------------------------------------------------------------
// Keys

story(
  'a menu key reaches its command through the editor, or through the menu where the page has no binding',
  { name: 'tolvane-flows', files: { 'data.json': '{"a": 1}\n' } },
  async ({ app, desktop, file }) => {
    await waitTabs(app, ['>data.json']);
    await app.exec(`window.__menu = []; window.__TOLVANE__.listen('ne:menu', (id) => window.__menu.push(id));`);
    await typeInEditor(app, ' ');
    // In the editor the page's own binding saves, in order with the typed keys.
    await desktop.key('ctrl+s');
    await waitToast(app, 'Saved');
    assert.deepEqual(await app.exec('return window.__menu'), []);
    assert.equal(await readFile(file('data.json'), 'utf8'), ' {"a": 1}\n');

    // Ctrl+B has no menu accelerator: the editor's key binding runs Bold, which
    // outside Markdown toggles the side panel, here with no folder to show.
    await desktop.key('ctrl+b');
    await waitToast(app, 'Open a folder first');

    // Away from the editor the page leaves Ctrl+S alone, and the menu item acts, once.
    await app.exec('document.activeElement.blur()');
    await desktop.key('ctrl+s');
    await waitFor(async () => (await toasts(app)).filter((t) => t === 'Saved').length === 2, {
      what: 'the second save',
    });
    assert.deepEqual(await app.exec('return window.__menu'), ['file.save']);
  },
);
