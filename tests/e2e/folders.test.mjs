// Working in a folder, in the real editor under Xvfb with real keys and real
// files: the folder from the command line and from File ▸ Open Folder… (the
// native chooser, typed into), its tree following a shell's changes, ignored
// entries hidden, Move to Trash, quick open from Ctrl+K, and a link to
// another note followed from Read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { access, mkdir, readFile, readdir, rename, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  attachDesktop,
  clickElement,
  pointAtElement,
  editorText,
  launch,
  makeSandbox,
  recordToasts,
  sleep,
  story,
  waitFor,
  waitTabs,
  waitToast,
  xdotool,
} from './support/app.mjs';

/** The tree's rows as "  name/" (two spaces a level, a slash after a folder, "*" on the active document's). */
const treeRows = (app) =>
  app.exec(`return [...document.querySelectorAll('.ne-tree-row[data-path]')]
    .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
    .map((r) => '  '.repeat(Number(r.getAttribute('aria-level')) - 1) + r.querySelector('.ne-tree-name').textContent +
      (r.dataset.folder ? '/' : '') + (r.dataset.active ? ' *' : ''));`);

async function waitRows(app, expected, what) {
  const want = JSON.stringify(expected);
  let last;
  try {
    await waitFor(async () => JSON.stringify((last = await treeRows(app))) === want, { what, timeout: 10000 });
  } catch (e) {
    throw new Error(`${e.message}: wanted ${want}, last ${JSON.stringify(last)}`);
  }
}

/** Gives the tree the keyboard by clicking a row, then waits a moment. */
async function clickRow(app, desktop, name) {
  await clickElement(app, desktop, `.ne-tree-row[data-path="${name}"]`);
}

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

async function project(sandbox) {
  const root = path.join(sandbox.files, 'proj');
  const put = async (rel, text = '') => {
    await mkdir(path.dirname(path.join(root, rel)), { recursive: true });
    await writeFile(path.join(root, rel), text);
  };
  await put('.gitignore', 'build/\n*.log\n');
  await put('note 10.md', '# ten\n');
  await put('note 9.md', '# nine\n');
  await put('debug.log', 'noise\n');
  await put('.env', 'SECRET=1\n');
  await put('build/out.txt', 'built\n');
  await put('src/main.c', 'int main(void) { return 0; }\n');
  await put('.git/HEAD', 'ref: refs/heads/main\n');
  return root;
}

story(
  'a folder from the command line: its tree sorted and with ignores hidden, following a shell, opening with Enter',
  async () => {
    const sandbox = await makeSandbox('tolvane-folder');
    await project(sandbox);
    return { sandbox, args: ['proj'] };
  },
  async ({ app, desktop, sandbox }) => {
    const root = path.join(sandbox.files, 'proj');
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'the folder listed');
    assert.deepEqual(await app.exec('return document.querySelector(".ne-tree-root").textContent'), 'proj');

    // Changes made by another program appear and go.
    await writeFile(path.join(root, 'added.md'), 'new\n');
    await waitRows(app, ['src/', 'added.md', 'note 9.md', 'note 10.md'], 'a file created from the shell');
    await rename(path.join(root, 'added.md'), path.join(root, 'zeta.md'));
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md', 'zeta.md'], 'a file renamed from the shell');
    await rm(path.join(root, 'zeta.md'));
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'a file removed from the shell');

    // The keyboard: Right opens a folder, a change inside it shows, End and Enter open the last file.
    await clickRow(app, desktop, 'src');
    await waitRows(app, ['src/', '  main.c', 'note 9.md', 'note 10.md'], 'src opened by a click');
    await writeFile(path.join(root, 'src/util.c'), '\n');
    await waitRows(
      app,
      ['src/', '  main.c', '  util.c', 'note 9.md', 'note 10.md'],
      'a file created in an open folder',
    );
    await desktop.key('Left');
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'src closed with Left');
    await desktop.key('End', 'Return');
    await waitTabs(app, ['>note 10.md'], 'the last file opened with End and Enter');
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md *'], 'the open document marked');
    // The tree keeps the keyboard after an open. Type-to-find: "n" goes to the
    // next entry beginning with it, from the top.
    await desktop.key('Home', 'n', 'Return');
    await waitTabs(app, ['note 10.md', '>note 9.md'], 'type-to-find and Enter');

    // Hidden and ignored entries show on the toggle, dimmed.
    await desktop.key('ctrl+k');
    xdotool('type', '--delay', '20', '>hidden and ignored');
    await sleep(200);
    await desktop.key('Return');
    await waitRows(
      app,
      ['.git/', 'build/', 'src/', '.env', '.gitignore', 'debug.log', 'note 9.md *', 'note 10.md'],
      'hidden and ignored entries shown',
    );
    const muted = await app.exec(
      `return [...document.querySelectorAll('.ne-tree-row[data-muted]')].map((r) => r.dataset.path).sort()`,
    );
    assert.deepEqual(muted, ['.env', '.git', '.gitignore', 'build', 'debug.log']);
  },
);

story(
  'File ▸ Open Folder… picks a folder in the native chooser; it comes back at the next start with the panel as wide and as shown as it was',
  async () => {
    const sandbox = await makeSandbox('tolvane-open-folder');
    await project(sandbox);
    return { sandbox, args: [] };
  },
  async ({ app, desktop, sandbox }) => {
    const root = path.join(sandbox.files, 'proj');
    // File: New, Open…, Open Recent, Open Folder….
    desktop.focusMain();
    xdotool('key', 'F10');
    await sleep(400);
    for (let i = 0; i < 4; i++) {
      xdotool('key', 'Down');
      await sleep(80);
    }
    xdotool('key', 'Return');
    const chooser = await desktop.dialog('^Open Folder$');
    xdotool('windowfocus', '--sync', chooser);
    xdotool('key', 'ctrl+l');
    await sleep(300);
    // The path with its slash and Return pick the folder; where Return only
    // went into it, the Open button picks the folder shown.
    xdotool('type', '--delay', '20', `${root}/`);
    await sleep(600);
    xdotool('key', 'Return');
    try {
      await desktop.gone(chooser, 2000);
    } catch {
      xdotool('windowfocus', '--sync', chooser);
      xdotool('key', 'alt+o');
      await desktop.gone(chooser);
    }
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'the folder picked in the chooser');

    // The panel's edge dragged 120 pixels to the right makes it wider.
    const panelWidth = (a) =>
      a.exec('return Math.round(document.querySelector(".ne-side-panel").getBoundingClientRect().width)');
    const before = await panelWidth(app);
    await pointAtElement(app, desktop, '.ne-side-edge');
    xdotool('mousedown', '1');
    for (let dx = 20; dx <= 120; dx += 20) {
      xdotool('mousemove_relative', '--', '20', '0');
      await sleep(40);
    }
    xdotool('mouseup', '1');
    await waitFor(async () => (await panelWidth(app)) === before + 120, { what: 'the wider panel' });

    // The recent items name the folder; the next start brings it back with the
    // panel as wide as it was, and hidden after Ctrl+B hid it.
    await sleep(500);
    const prefs = JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
    assert.equal(prefs.prefs.recentFiles[0], root);
    await app.close();
    const again = await launch({ sandbox, args: [] });
    try {
      await recordToasts(again);
      const desktop2 = await attachDesktop(again);
      await waitRows(again, ['src/', 'note 9.md', 'note 10.md'], 'the folder back after a restart');
      assert.equal(await panelWidth(again), before + 120);
      await desktop2.key('ctrl+b');
      await waitFor(() => again.exec('return document.querySelector(".ne-side-panel").hidden'), {
        what: 'the panel hidden by Ctrl+B',
      });
      await sleep(500);
    } finally {
      await again.close();
    }
    const third = await launch({ sandbox, args: [] });
    try {
      await attachDesktop(third);
      await waitFor(() => third.exec('return document.querySelector(".ne-tree-root").textContent === "proj"'), {
        what: 'the folder back again',
      });
      assert.equal(await third.exec('return document.querySelector(".ne-side-panel").hidden'), true);
    } finally {
      await third.close();
    }
  },
);

story(
  'Move to Trash asks with the name, and the file goes to the trash, not away',
  async () => {
    const sandbox = await makeSandbox('tolvane-trash');
    await project(sandbox);
    return { sandbox, args: ['proj'] };
  },
  async ({ app, desktop, sandbox }) => {
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'the folder listed');
    await clickRow(app, desktop, 'note 9.md');
    await waitTabs(app, ['>note 9.md']);
    await clickRow(app, desktop, 'note 10.md');
    await waitTabs(app, ['note 9.md', '>note 10.md']);
    // The tree keeps the keyboard after the open: Delete asks first, and Escape keeps the file.
    await desktop.key('Delete');
    await desktop.answer(await desktop.dialog('^Move to Trash$'), 'Escape');
    await sleep(300);
    assert.equal(await exists(path.join(sandbox.files, 'proj/note 10.md')), true);
    await desktop.key('Delete');
    await desktop.answer(await desktop.dialog('^Move to Trash$'), 'Return');
    await waitRows(app, ['src/', 'note 9.md'], 'the trashed file gone from the tree');
    const trash = path.join(sandbox.env.XDG_DATA_HOME, 'Trash/files');
    await waitFor(async () => (await readdir(trash).catch(() => [])).includes('note 10.md'), { what: 'the trash' });
    assert.equal(await readFile(path.join(trash, 'note 10.md'), 'utf8'), '# ten\n');
    assert.equal(await exists(path.join(sandbox.files, 'proj/note 10.md')), false);
  },
);

story(
  'F2 renames a file and its tab; the context menu from the keyboard makes a folder; Alt+N makes a file and opens it',
  async () => {
    const sandbox = await makeSandbox('tolvane-rename');
    await project(sandbox);
    return { sandbox, args: ['proj'] };
  },
  async ({ app, desktop, sandbox }) => {
    const root = path.join(sandbox.files, 'proj');
    await waitRows(app, ['src/', 'note 9.md', 'note 10.md'], 'the folder listed');
    await clickRow(app, desktop, 'note 9.md');
    await waitTabs(app, ['>note 9.md']);
    await desktop.key('F2');
    await waitFor(() => app.exec('return !!document.querySelector(".ne-tree-input")'), { what: 'the name field' });
    // The name is selected without its extension.
    xdotool('type', '--delay', '20', 'nine');
    await desktop.key('Return');
    await waitTabs(app, ['>nine.md'], 'the tab renamed with its file');
    // The file followed under its new name: no notice that it went away.
    await sleep(1500);
    assert.equal(await app.exec('return document.querySelector(".ne-file-notice")?.hidden ?? true'), true);
    assert.equal(await readFile(path.join(root, 'nine.md'), 'utf8'), '# nine\n');
    assert.equal(await exists(path.join(root, 'note 9.md')), false);
    await waitRows(app, ['src/', 'nine.md *', 'note 10.md'], 'the tree after the rename');

    // The context menu from the keyboard: Shift+F10, then New Folder, the second item.
    await desktop.key('shift+F10');
    await waitFor(() => app.exec('return !document.querySelector(".ne-tree-menu").hidden'), { what: 'the menu' });
    await desktop.key('Down', 'Return');
    await waitFor(() => app.exec('return !!document.querySelector(".ne-tree-input")'), {
      what: 'the folder name field',
    });
    xdotool('type', '--delay', '20', 'archive');
    await desktop.key('Return');
    await waitRows(app, ['archive/', 'src/', 'nine.md *', 'note 10.md'], 'the new folder in the tree');
    assert.equal((await stat(path.join(root, 'archive'))).isDirectory(), true);

    await clickRow(app, desktop, 'note 10.md');
    await desktop.key('alt+n');
    await waitFor(() => app.exec('return !!document.querySelector(".ne-tree-input")'), { what: 'the new name field' });
    xdotool('type', '--delay', '20', 'fresh.md');
    await desktop.key('Return');
    await waitTabs(app, ['nine.md', 'note 10.md', '>fresh.md'], 'the new file opened');
    assert.equal(await readFile(path.join(root, 'fresh.md'), 'utf8'), '');
  },
);

story(
  'quick open in Ctrl+K finds a file of the folder by a fuzzy name, and name:line opens it at the line',
  async () => {
    const sandbox = await makeSandbox('tolvane-quick-open');
    const root = await project(sandbox);
    await mkdir(path.join(root, 'docs/guide'), { recursive: true });
    const lines = Array.from({ length: 60 }, (_, i) => `line ${i + 1}`).join('\n');
    await writeFile(path.join(root, 'docs/guide/installation-notes.txt'), `${lines}\n`);
    await writeFile(path.join(root, 'build/installation-notes.txt'), 'ignored copy\n');
    return { sandbox, args: ['proj'] };
  },
  async ({ app, desktop }) => {
    await waitRows(app, ['docs/', 'src/', 'note 9.md', 'note 10.md'], 'the folder listed');
    await desktop.key('ctrl+k');
    await waitFor(() => app.exec(`return !!document.querySelector('.ne-palette-overlay:not([hidden]) input')`), {
      what: 'the palette',
    });
    xdotool('type', '--delay', '30', 'instnot');
    await waitFor(
      () =>
        app.exec(`const o = document.querySelector('.ne-palette-option');
          return o && o.querySelector('.ne-palette-title').firstChild.textContent !== '' ? o.textContent : null`),
      { what: 'a match' },
    );
    const first = await app.exec(`const o = document.querySelector('.ne-palette-option');
      return { title: o.querySelector('.ne-palette-title').textContent,
               marks: [...o.querySelectorAll('.ne-palette-mark')].map((m) => m.textContent).join('|') }`);
    assert.equal(first.title, 'installation-notes.txtdocs/guide');
    assert.equal(first.marks, 'inst|not');
    // The ignored copy is not offered.
    const details = await app.exec(
      `return [...document.querySelectorAll('.ne-palette-detail')].map((d) => d.textContent)`,
    );
    assert.ok(!details.includes('build'), `ignored file offered: ${details}`);
    await desktop.key('Return');
    await waitTabs(app, ['>installation-notes.txt'], 'the file opened from quick open');

    await desktop.key('ctrl+k');
    await sleep(200);
    xdotool('type', '--delay', '30', 'note10:42');
    await sleep(300);
    await desktop.key('Return');
    await waitTabs(app, ['installation-notes.txt', '>note 10.md'], 'note 10.md opened by name:line');
    await desktop.key('ctrl+k');
    await sleep(200);
    xdotool('type', '--delay', '30', 'installation:42');
    await sleep(300);
    await desktop.key('Return');
    await waitTabs(app, ['>installation-notes.txt', 'note 10.md'], 'back to the text file at a line');
    await waitFor(
      () =>
        app.exec(`const el = document.querySelector('.cm-editor:not([hidden]) .cm-content');
          const view = window.__tolvaneTest.editorView(el);
          return view.state.doc.lineAt(view.state.selection.main.head).number === 42;`),
      { what: 'the caret on line 42' },
    );
    assert.match(await editorText(app), /^line 1\n/);
  },
);

story(
  'a relative link clicked in Read opens the other note at its heading; a missing one says so',
  async () => {
    const sandbox = await makeSandbox('tolvane-note-links');
    const filler = Array.from({ length: 80 }, (_, i) => `Paragraph ${i + 1}.\n`).join('\n');
    await mkdir(path.join(sandbox.files, 'sub'));
    await writeFile(
      path.join(sandbox.files, 'index.md'),
      '# Index\n\nSee [the plan](sub/plan%20b.md#next-steps) and [gone](missing.md).\n',
    );
    await writeFile(path.join(sandbox.files, 'sub/plan b.md'), `# Plan\n\n${filler}\n## Next steps\n\nShip it.\n`);
    return { sandbox, args: ['index.md'], prefs: { viewMode: 'read' } };
  },
  async ({ app, desktop, sandbox }) => {
    await waitTabs(app, ['>index.md']);
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec(`return !!document.querySelector('.ne-read-scroller a[href*="plan"]')`), {
      what: 'the rendered link',
    });
    await clickElement(app, desktop, '.ne-read-scroller a[href*="missing"]');
    await waitToast(app, `No file at ${path.join(sandbox.files, 'missing.md')}`);
    await clickElement(app, desktop, '.ne-read-scroller a[href*="plan"]');
    await waitTabs(app, ['index.md', '>plan b.md'], 'the linked note opened');
    await waitFor(
      () =>
        app.exec(`const el = document.querySelector('.cm-editor .cm-content');
          const views = [...document.querySelectorAll('.cm-editor .cm-content')].map((e) => window.__tolvaneTest.editorView(e));
          return views.some((v) => v.state.doc.lineAt(v.state.selection.main.head).text === '## Next steps');`),
      { what: 'the caret at the heading' },
    );
  },
);
