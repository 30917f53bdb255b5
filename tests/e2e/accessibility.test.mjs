// What assistive technology gets from the real editor: its accessibility
// tree read over AT-SPI (as Orca reads it), with the bridge on and the
// accessibility bus running inside the test's own D-Bus session; and one
// story driven by keys alone, the focus checked at every step.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { editorText, sleep, startApp, stopApp, waitFor, waitTabs, xdotool } from './support/app.mjs';

const treeScript = path.join(path.dirname(fileURLToPath(import.meta.url)), 'support/atspi-tree.py');

// The runner turns the bridge off for every other test; this one wants it,
// and tells the accessibility bus that assistive technology is listening
// (the bus starts on that call, inside this session).
async function startAccessible(options) {
  execFileSync('gdbus', [
    'call',
    '--session',
    '--dest',
    'org.a11y.Bus',
    '--object-path',
    '/org/a11y/bus',
    '--method',
    'org.freedesktop.DBus.Properties.Set',
    'org.a11y.Status',
    'IsEnabled',
    '<true>',
  ]);
  return startApp({ ...options, env: { ...options.env, NO_AT_BRIDGE: undefined } });
}

async function withAccessibleApp(options, body) {
  const ctx = await startAccessible(options);
  try {
    await body(ctx);
  } finally {
    await stopApp(ctx);
  }
}

function tree() {
  return JSON.parse(execFileSync('/usr/bin/python3', [treeScript], { timeout: 30000 }).toString());
}

function findAll(node, match, found = []) {
  if (!node) return found;
  if (match(node)) found.push(node);
  for (const child of node.children ?? []) findAll(child, match, found);
  return found;
}

/** The tree as indented lines, for a failure's message. */
function outline(node, depth = 0, lines = []) {
  if (!node) return lines;
  const marks = `${node.selected ? ' selected' : ''}${node.focused ? ' focused' : ''}`;
  const text = node.text ? ` ${JSON.stringify(node.text.slice(0, 80))}@${node.caret}` : '';
  lines.push(`${'  '.repeat(depth)}${node.role} ${JSON.stringify(node.name)}${marks}${text}`);
  for (const child of node.children ?? []) outline(child, depth + 1, lines);
  return lines;
}

/** Waits until the tree has what `pick` looks for; returns it. */
async function inTree(pick, what) {
  let last = null;
  return waitFor(
    () => {
      last = tree();
      return pick(last) ?? null;
    },
    { what: `${what} in the accessibility tree`, timeout: 15000, interval: 300 },
  ).catch((e) => {
    const page = findAll(last, role('document web'))[0] ?? last;
    throw new Error(`${e.message}; the page's tree:\n${outline(page).join('\n')}`);
  });
}

const role = (r, name) => (n) => n.role === r && (name === undefined || n.name === name);
const focusedNode = (t) => findAll(t, (n) => n.focused && n.role !== 'scroll pane' && n.role !== 'document web').pop();

test('the tree has a tab list, a named editor, the status values and the toasts', async () => {
  await withAccessibleApp(
    { name: 'tolvane-a11y', files: { 'notes.md': '# Notes\n\nSome text.\n', 'calc.py': 'def f(x):\n    return x\n' } },
    async ({ app, desktop, file }) => {
      await waitTabs(app, ['notes.md', '>calc.py']);
      const list = await inTree((t) => findAll(t, role('page tab list', 'Open documents'))[0], 'the tab list');
      const tabs = findAll(list, role('page tab'));
      assert.deepEqual(
        tabs.map((n) => [n.name, n.selected]),
        [
          ['notes.md', false],
          ['calc.py', true],
        ],
      );
      // The editor is the one text of the editor area, named after its document.
      const editor = await inTree((t) => findAll(t, role('entry', 'calc.py, Python'))[0], 'the editor');
      assert.ok(editor.focused, 'the editor has the focus');
      assert.equal(editor.text.replace(/\n+$/, ''), 'def f(x):\n    return x');
      const bar = findAll(tree(), role('landmark', 'Status bar'))[0];
      const buttons = findAll(bar, role('push button')).map((n) => n.name);
      for (const value of ['Language: Python', 'Encoding: UTF-8', 'Line endings: LF', 'Indentation: Spaces: 4'])
        assert.ok(buttons.includes(value), `${value} among ${JSON.stringify(buttons)}`);

      xdotool('type', '--delay', '20', '# ');
      await inTree((t) => findAll(t, role('page tab', 'calc.py, unsaved changes'))[0], 'the unsaved tab');

      // Live is refused for Python: the toast's text is in a live region.
      await desktop.key('ctrl+2');
      await inTree(
        (t) => findAll(t, (n) => n.role === 'status bar' && n.text === 'Live mode is for Markdown files')[0],
        'the toast',
      );

      // Another program changes the unsaved file: the notice over the editor is said at once.
      await writeFile(file('calc.py'), 'def g(y):\n    return y\n');
      const notice = await waitFor(
        () =>
          app.exec(`const n = document.querySelector('.ne-file-notice:not([hidden]) .ne-file-notice-text');
          return n ? n.textContent : null;`),
        { what: 'the file notice' },
      );
      await inTree((t) => findAll(t, (n) => n.role === 'notification' && n.text === notice)[0], 'the notice said');
    },
  );
});

test("Live's accessible text and caret are the document's; Read is headings in a document", async () => {
  const text = 'Some **bold** text and a [link](https://example.com).\n\n# Title\n\n- [ ] a task\n\nMore.\n';
  await withAccessibleApp({ name: 'tolvane-a11y', files: { 'notes.md': text } }, async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.md']);
    await desktop.key('ctrl+2', 'ctrl+End');
    // Live hides markup on screen (on the lines the caret is not on)...
    await waitFor(
      () =>
        app.exec(`const marks = [...document.querySelectorAll('.ne-md-hidden')];
          return marks.length > 0 && marks.every((m) => m.getBoundingClientRect().width === 0);`),
      { what: 'the markup out of sight' },
    ).catch(async (e) => {
      const seen = await app.exec(`return [...document.querySelectorAll('.ne-md-hidden')].map(
        (m) => m.textContent + ':' + m.getBoundingClientRect().width + ':' + getComputedStyle(m).fontSize)`);
      throw new Error(`${e.message}: ${JSON.stringify(seen)}`);
    });
    // ...and keeps every character of it in the tree, the caret at the document's offsets.
    const atEnd = await inTree(
      (t) => findAll(t, (n) => role('entry', 'notes.md, Markdown')(n) && n.caret === text.length)[0],
      'the caret at the end',
    );
    assert.equal(atEnd.text.replace(/\n+$/, ''), text.replace(/\n+$/, ''));
    await desktop.key('ctrl+Home', 'Right', 'Right', 'Right', 'Right', 'Right', 'Right', 'Right');
    const head = await app.exec(`const view = window.__tolvaneTest.editorView(document.querySelector('.cm-content'));
      return view.state.selection.main.head;`);
    assert.equal(head, 7);
    await inTree((t) => findAll(t, (n) => role('entry', 'notes.md, Markdown')(n) && n.caret === head)[0], 'caret 7');

    await desktop.key('ctrl+3');
    const heading = await inTree((t) => findAll(t, role('heading', 'Title'))[0], 'the heading');
    assert.ok(heading);
    const documents = findAll(tree(), (n) => n.role === 'document frame' || n.role === 'document web');
    assert.ok(
      documents.some((d) => findAll(d, role('heading', 'Title')).length > 0 && d.role === 'document frame'),
      'the article is a document of its own',
    );
  });
});

test('a story by keys alone: open, edit, palette, save, switch tabs, regions, quit', async () => {
  await withAccessibleApp(
    { name: 'tolvane-a11y', files: { 'notes.md': '# Notes\n' }, args: [] },
    async ({ app, desktop, file }) => {
      const active = (selector) => app.exec(`return document.activeElement?.matches(arguments[0]) === true`, selector);
      const focusIs = (selector, what) => waitFor(() => active(selector), { what: `the focus on ${what}` });
      const focusedInTree = (match, what) => inTree((t) => (match(focusedNode(t) ?? {}) ? focusedNode(t) : null), what);

      // Open: Ctrl+O, the path typed into the native dialog.
      await desktop.key('ctrl+o');
      const chooser = await desktop.dialog('^Open');
      xdotool('windowfocus', '--sync', chooser);
      xdotool('key', 'ctrl+l');
      await sleep(300);
      xdotool('type', '--delay', '20', file('notes.md'));
      await sleep(300);
      xdotool('key', 'Return');
      await desktop.gone(chooser);
      await waitTabs(app, ['>notes.md']);
      await focusIs('.cm-content', 'the editor');
      await focusedInTree(role('entry', 'notes.md, Markdown'), 'the focused editor');

      // Edit.
      xdotool('type', '--delay', '20', 'Hello ');
      await waitFor(async () => (await editorText(app)) === 'Hello # Notes\n', { what: 'the edit' });

      // The palette takes the focus and gives it to the new document's editor.
      await desktop.key('ctrl+k');
      await focusIs('.ne-palette-overlay input', 'the palette');
      // The palette's field points at its first command, which assistive technology is given as focused.
      await focusedInTree((n) => n.role === 'list item' && n.selected && /^Open File/.test(n.name), 'the palette');
      xdotool('type', '--delay', '20', 'New File');
      await sleep(200);
      await desktop.key('Return');
      await waitTabs(app, ['notes.md*', '>Untitled']);
      await focusIs('.cm-content', 'the new editor');

      // Ctrl+Tab back, then save.
      await desktop.key('ctrl+Tab');
      await waitTabs(app, ['>notes.md*', 'Untitled']);
      await focusedInTree(role('entry', 'notes.md, Markdown'), 'the first editor again');
      await desktop.key('ctrl+s');
      await waitTabs(app, ['>notes.md', 'Untitled']);
      assert.equal(await readFile(file('notes.md'), 'utf8'), 'Hello # Notes\n');
      await focusIs('.cm-content', 'the editor after the save');

      // F6 and Shift+F6 go round the regions: editor, status bar, tabs, editor.
      await desktop.key('F6');
      await focusIs('.ne-statusbar button', 'the status bar');
      await focusedInTree(role('push button', 'Language: Markdown'), 'the language button');
      await desktop.key('F6');
      await focusIs('[role="tab"][aria-selected="true"]', 'the selected tab');
      await focusedInTree((n) => n.role === 'page tab' && n.name === 'notes.md' && n.selected, 'the tab');
      // The arrows move along the tab list, selecting as they go.
      await desktop.key('Right');
      await waitTabs(app, ['notes.md', '>Untitled']);
      await focusedInTree((n) => n.role === 'page tab' && n.name === 'Untitled' && n.selected, 'the next tab');
      await desktop.key('F6');
      await focusIs('.cm-content', 'the editor from the tabs');
      await desktop.key('shift+F6');
      await focusIs('[role="tab"][aria-selected="true"]', 'the tab again, backwards');
      await desktop.key('shift+F6');
      await focusIs('.ne-statusbar button', 'the status bar, backwards from the tabs');

      // Quit: nothing unsaved, no question.
      await desktop.key('ctrl+q');
      await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    },
  );
});
