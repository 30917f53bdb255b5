// Finding things in the real editor, with keys through the X server: the
// find bar (Ctrl+H into Find with the selection, the count, a bad regular
// expression named), the palette's second key and its open tabs, the menus'
// mnemonics with the line edits of Edit, the View menu's check items kept
// with the settings, and the list of keyboard shortcuts.
import assert from 'node:assert/strict';
import {
  clickElement,
  editorText,
  sleep,
  story,
  waitFor,
  waitTabs,
  waitToast,
  windowsNamed,
  xdotool,
} from './support/app.mjs';

const EDITOR = '.cm-editor:not([hidden]) .cm-content';

/** The find bar as the user sees it: the focused field's name, the fields, the count, the error line. */
const findBar = (app) =>
  app.exec(`const bar = document.querySelector('.cm-editor:not([hidden]) .ne-find');
    if (!bar) return null;
    const error = bar.querySelector('.ne-find-error');
    return {
      focused: document.activeElement?.getAttribute('name') ?? null,
      search: bar.querySelector('[name=search]').value,
      replaceShown: !bar.querySelector('.ne-find-replace').hidden,
      count: bar.querySelector('.ne-find-count').textContent,
      error: error.hidden ? null : error.textContent,
    };`);

async function waitBar(app, check, what) {
  let last;
  try {
    return await waitFor(async () => check((last = await findBar(app))) && last, { what });
  } catch (e) {
    throw new Error(`${e.message}: last ${JSON.stringify(last)}`);
  }
}

const selection = (app) =>
  app.exec(
    `const view = window.__tolvaneTest.editorView(document.querySelector(arguments[0]));
    const r = view.state.selection.main;
    return [r.from, r.to];`,
    EDITOR,
  );

story(
  'Ctrl+H puts the selected word into Find with the caret there, counts the matches, and names a bad regular expression',
  { name: 'tolvane-find', files: { 'pets.txt': 'the cat sat\ncat and cat\nno dog\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>pets.txt']);
    // "cat" on the first line, selected from the keyboard.
    await desktop.key('ctrl+Home', 'Right', 'Right', 'Right', 'Right', 'shift+ctrl+Right');
    await waitFor(async () => JSON.stringify(await selection(app)) === '[4,7]', { what: 'the word selected' });
    await desktop.key('ctrl+h');
    await waitBar(
      app,
      (b) => b?.focused === 'search' && b.search === 'cat' && b.replaceShown && b.count === '1 of 3',
      'Find focused, holding the selection, with the count',
    );

    // Typing replaces the field's text; Enter goes to the next match.
    xdotool('type', '--delay', '30', 'ca');
    await waitBar(app, (b) => b?.search === 'ca' && b.count === '3 matches', 'the count of the query typed');
    await desktop.key('Return');
    await waitBar(app, (b) => b?.count === '2 of 3', 'the place of the match found');
    assert.deepEqual(await selection(app), [12, 14]);

    // A regular expression that does not compile is named, and finds nothing.
    await clickElement(app, desktop, '.ne-find button[name=re]');
    await clickElement(app, desktop, '.ne-find [name=search]');
    await desktop.key('ctrl+a');
    xdotool('type', '--delay', '30', '(ca');
    const bad = await waitBar(app, (b) => b?.error !== null && b.search === '(ca', 'the regular expression named bad');
    assert.match(bad.error, /^Not a valid regular expression: \S/);
    assert.equal(bad.count, '');
    await desktop.key('End', 'parenright');
    await waitBar(app, (b) => b?.error === null && b.count === '2 of 3', 'the mended expression counted');
  },
);

story(
  'Ctrl+Shift+P opens the palette, which finds an open tab by its name',
  { name: 'tolvane-find', files: { 'app.py': 'print("hi")\n', 'notes.txt': 'notes\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['app.py', '>notes.txt']);
    await desktop.key('ctrl+shift+p');
    await waitFor(() => app.exec('return !document.querySelector(".ne-palette-overlay").hidden'), {
      what: 'the palette',
    });
    xdotool('type', '--delay', '30', 'app');
    await waitFor(
      async () =>
        (await app.exec(`return [...document.querySelectorAll('.ne-palette-option')].map((o) => o.textContent)`))[0] ===
        'app.pyOpen tab',
      { what: 'the open tab listed first' },
    );
    await desktop.key('Return');
    await waitTabs(app, ['>app.py', 'notes.txt']);
  },
);

story(
  'Alt with a menu letter opens that menu: Edit > Duplicate Line, File > New; Alt+L still selects a line in the editor',
  { name: 'tolvane-find', files: { 'list.txt': 'alpha\nbeta\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>list.txt']);
    await desktop.key('ctrl+Home');
    await desktop.key('alt+e');
    await waitFor(() => windowsNamed('.').some((id) => id !== desktop.main), { what: 'the Edit menu' });
    xdotool('key', 'd');
    await waitFor(async () => (await editorText(app)) === 'alpha\nalpha\nbeta\n', { what: 'the line duplicated' });

    // The editor's own Alt+letter keys are not the menus'.
    await desktop.key('alt+l');
    await waitFor(async () => JSON.stringify(await selection(app)) === '[6,12]', { what: 'the line selected' });

    await desktop.key('alt+f');
    await waitFor(() => windowsNamed('.').some((id) => id !== desktop.main), { what: 'the File menu' });
    xdotool('key', 'n');
    await waitFor(async () => (await app.exec('return document.querySelectorAll(".ne-tab").length')) === 2, {
      what: 'a new tab from File > New',
    });
  },
);

story(
  "the View menu's check items show the settings, when they change in the palette and in the menu",
  { name: 'tolvane-find', files: { 'notes.txt': 'notes\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.txt']);
    const checks = () => app.invoke('automation.menuChecks');
    await waitFor(async () => (await checks())['view.wrap'] === true, { what: 'Word Wrap checked at start' });
    assert.deepEqual(await checks(), {
      'file.reopenSession': true,
      'view.focus': false,
      'view.focusSentence': false,
      'view.lineNumbers': true,
      'view.outline': false,
      'view.spelling': true,
      'view.typewriter': false,
      'view.wrap': true,
    });

    // From the palette, which marks the setting's state.
    await desktop.key('ctrl+k');
    xdotool('type', '--delay', '30', 'toggle word wrap');
    const hint = () => app.exec(`return document.querySelector('.ne-palette-option .ne-palette-keys')?.textContent`);
    await waitFor(async () => (await hint()) === 'On', { what: 'the palette saying wrap is on' });
    await desktop.key('Return');
    await waitToast(app, 'Word wrap off');
    await waitFor(async () => (await checks())['view.wrap'] === false, { what: 'Word Wrap unchecked in the menu' });

    // From the menu: the page turns the setting, and the item keeps its new mark.
    await desktop.key('alt+v');
    await waitFor(() => windowsNamed('.').some((id) => id !== desktop.main), { what: 'the View menu' });
    xdotool('key', 'w');
    await waitToast(app, 'Word wrap on');
    await sleep(300);
    assert.equal((await checks())['view.wrap'], true);
    assert.equal(await app.exec('return document.querySelector(".cm-editor .cm-lineWrapping") !== null'), true);
  },
);

story(
  'F1 and Ctrl+? show the keyboard shortcuts of the command table; Escape gives the keys back to the editor',
  { name: 'tolvane-find', files: { 'notes.txt': 'notes\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.txt']);
    const sheet = () =>
      app.exec(`const o = document.querySelector('.ne-shortcuts-overlay');
        if (!o || o.hidden) return null;
        return Object.fromEntries([...o.querySelectorAll('dt')].map((dt) =>
          [dt.textContent, [...dt.nextElementSibling.querySelectorAll('kbd')].map((k) => k.textContent).join(' | ')]));`);
    for (const key of ['F1', 'ctrl+question']) {
      await clickElement(app, desktop, EDITOR);
      await desktop.key(key);
      const rows = await waitFor(sheet, { what: `the shortcuts after ${key}` });
      assert.equal(rows['Save As'], 'Ctrl+Shift+S');
      assert.equal(rows['Show Command Palette'], 'Ctrl+K | Ctrl+Shift+P');
      assert.equal(rows['Move Line Up'], 'Alt+Up');
      assert.equal(rows['Keyboard Shortcuts'], 'F1 | Ctrl+?');
      assert.equal(rows['Go to Tab 1\u20139'], 'Alt+1\u2009\u2026\u2009Alt+9');
      await desktop.key('Escape');
      await waitFor(async () => (await sheet()) === null, { what: 'the sheet closed' });
      await waitFor(() => app.exec('return document.activeElement === document.querySelector(arguments[0])', EDITOR), {
        what: 'the editor focused again',
      });
    }
    xdotool('type', '--delay', '30', 'x');
    await waitFor(async () => (await editorText(app)).includes('x'), { what: 'typing in the editor' });
  },
);
