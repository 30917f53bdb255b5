// Keys through the X server in the real editor, as a fast typist sends them:
// a save or a quit comes after every key typed before it, and closing the
// overflow menu or the palette gives the keys back to where they were.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { waitFor, clickElement, editorText, tabs, toasts, waitTabs, xdotool, story } from './support/app.mjs';

const click = ({ app, desktop }, selector) => clickElement(app, desktop, selector);

const EDITOR = '.cm-editor:not([hidden]) .cm-content';
const paletteOpen = (app) => app.exec('return !document.querySelector(".ne-palette-overlay").hidden');
const editorFocused = (app) =>
  app.exec('return document.activeElement === document.querySelector(arguments[0])', EDITOR);

story(
  'Ctrl+S right after fast typing saves every key typed before it, at 1 ms and 30 ms between keys',
  { name: 'tolvane-keys', files: { 'notes.txt': '' } },
  async (ctx) => {
    const { app, desktop, file } = ctx;
    await waitTabs(app, ['>notes.txt']);
    await click(ctx, EDITOR);
    let expected = '';
    const rounds = [1, 1, 1, 30, 30, 30];
    for (const [i, delay] of rounds.entries()) {
      // 28 characters, as typed: no brackets or quotes that the editor would pair.
      const text = `round ${i + 1} at ${delay} ms quick brown fox`.padEnd(28, '.').slice(0, 28);
      expected += text;
      desktop.focusMain();
      xdotool('type', '--delay', String(delay), text);
      xdotool('key', 'ctrl+s');
      try {
        await waitFor(async () => (await readFile(file('notes.txt'), 'utf8')) === expected, {
          what: `round ${i + 1} on disk`,
          timeout: 20000,
        });
      } catch (e) {
        throw new Error(
          `${e.message}: disk ${JSON.stringify(await readFile(file('notes.txt'), 'utf8'))}, ` +
            `editor ${JSON.stringify(await editorText(app))}, tabs ${JSON.stringify(await tabs(app))}`,
        );
      }
      await waitTabs(app, ['>notes.txt'], `round ${i + 1} clean`);
    }
    assert.equal(await editorText(app), expected);
    await waitFor(async () => (await toasts(app)).length === rounds.length, { what: 'one toast per save' });
    assert.deepEqual(
      await toasts(app),
      rounds.map(() => 'Saved'),
    );
  },
);

story(
  'Ctrl+Q right after fast typing asks about the typed text, and Save writes all of it',
  { name: 'tolvane-keys', files: { 'notes.txt': 'notes\n' } },
  async (ctx) => {
    const { app, desktop, file } = ctx;
    await waitTabs(app, ['>notes.txt']);
    await click(ctx, EDITOR);
    await desktop.key('ctrl+End');
    const text = 'typed just before quitting '.repeat(5);
    desktop.focusMain();
    xdotool('type', '--delay', '1', text);
    xdotool('key', 'ctrl+q');
    // Save is the question's default button. The web view takes a while
    // to hand over that many keys on a busy machine.
    await desktop.answer(await desktop.dialog('^Tolvane$', 30000), 'Return');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    assert.equal(await readFile(file('notes.txt'), 'utf8'), `notes\n${text}`);
  },
);

story(
  'closing the overflow menu or the palette gives the keys back to the editor',
  { name: 'tolvane-keys', files: { 'notes.txt': 'notes\n' } },
  async (ctx) => {
    const { app, desktop } = ctx;
    await waitTabs(app, ['>notes.txt']);
    await click(ctx, EDITOR);
    await desktop.key('ctrl+End');
    assert.ok(await editorFocused(app), 'the click put the keys in the editor');

    // The menu, opened by a click and closed with Escape: Ctrl+K opens the
    // palette at once and the text goes into it, not into the document.
    await click(ctx, '.ne-overflow');
    assert.equal(await app.exec('return document.querySelector(".ne-menu").hidden'), false);
    await desktop.key('Escape');
    assert.ok(await editorFocused(app), 'the menu gave the focus back');
    await desktop.key('ctrl+k');
    assert.equal(await paletteOpen(app), true);
    xdotool('type', '--delay', '30', 'mode');
    await waitFor(async () => (await app.exec('return document.querySelector(".ne-palette-input").value')) === 'mode', {
      what: 'the text in the palette',
    });
    assert.equal(await editorText(app), 'notes\n');

    // The palette, opened from its button and closed with Escape.
    await desktop.key('Escape');
    await click(ctx, '.ne-palette');
    assert.equal(await paletteOpen(app), true);
    await desktop.key('Escape');
    assert.equal(await paletteOpen(app), false);
    xdotool('type', '--delay', '30', 'ok');
    await waitFor(async () => (await editorText(app)) === 'notes\nok', { what: 'typing in the editor again' });
    await waitTabs(app, ['>notes.txt*']);
  },
);
