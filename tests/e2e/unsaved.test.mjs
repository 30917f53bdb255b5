// What counts as unsaved, and the question quitting asks about it, in the
// real editor under Xvfb with real keys: an undo or a retyping back to the
// saved text is clean again (no mark, no snapshot, no question); several
// unsaved documents are asked about in one native box, answered from the
// keyboard.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { artifacts, clickElement, editorText, sleep, story, waitFor, waitTabs, xdotool } from './support/app.mjs';
import { snapshotSlots, waitForSnapshots } from './support/recovery.mjs';

const EDITOR = '.cm-editor:not([hidden]) .cm-content';
const title = (app) => app.exec('return document.title');

/** Real key presses into the shown editor, after a click puts the caret at its end. */
async function typeKeys(ctx, text) {
  await clickElement(ctx.app, ctx.desktop, EDITOR);
  await ctx.desktop.key('ctrl+End');
  xdotool('type', '--delay', '30', text);
  await sleep(200);
}

story(
  'undo back to the saved text, or typing it back by hand, is clean: no mark, no snapshot, no question at quit',
  { name: 'tolvane-unsaved', files: { 'notes.txt': 'saved\n' } },
  async (ctx) => {
    const { app, desktop, sandbox } = ctx;
    await waitTabs(app, ['>notes.txt']);
    await typeKeys(ctx, 'more');
    await waitTabs(app, ['>notes.txt*']);
    assert.match(await title(app), /^\u2022 notes\.txt/);
    await waitForSnapshots(sandbox, (s) => s.length === 1 && s[0].text === 'saved\nmore');

    // Undo to the saved text: clean, and the snapshot of the edit is gone.
    await waitFor(
      async () => {
        await desktop.key('ctrl+z');
        return (await editorText(app)) === 'saved\n';
      },
      { what: 'the undo back to the saved text', timeout: 5000, interval: 300 },
    );
    await waitTabs(app, ['>notes.txt']);
    assert.doesNotMatch(await title(app), /\u2022/);
    await waitForSnapshots(sandbox, (s) => s.length === 0, { what: 'the snapshot dropped' });

    // Typed and deleted by hand: the same.
    await typeKeys(ctx, 'x');
    await waitTabs(app, ['>notes.txt*']);
    await desktop.key('BackSpace');
    await waitTabs(app, ['>notes.txt']);

    // Nothing to ask about: Ctrl+Q ends the editor at once, the file as it was.
    await desktop.key('ctrl+q');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit without a question' });
    assert.equal(await readFile(ctx.file('notes.txt'), 'utf8'), 'saved\n');
    assert.deepEqual(
      (await snapshotSlots(sandbox)).filter((s) => s !== null),
      [],
    );
  },
);

/** Three unsaved documents: two files and an untitled one (active, last). */
async function threeUnsaved(ctx) {
  const { app, desktop } = ctx;
  await waitTabs(app, ['a.txt', '>b.txt']);
  await typeKeys(ctx, 'B');
  await app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === 'a.txt').click()`);
  await waitTabs(app, ['>a.txt', 'b.txt*']);
  await typeKeys(ctx, 'A');
  await desktop.key('ctrl+n');
  await waitTabs(app, ['a.txt*', 'b.txt*', '>Untitled']);
  await typeKeys(ctx, 'draft');
  await waitTabs(app, ['a.txt*', 'b.txt*', '>Untitled*']);
}

/** The quit question on screen, in a picture of the whole screen. */
async function quitQuestion(ctx, picture) {
  await ctx.desktop.key('ctrl+q');
  const box = await ctx.desktop.dialog();
  if (picture) execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, picture)]);
  return box;
}

const files = { 'a.txt': 'a\n', 'b.txt': 'b\n' };

story(
  'quitting with three unsaved documents asks once: Cancel keeps them all, Discard All quits with the files unchanged',
  { name: 'tolvane-unsaved', files },
  async (ctx) => {
    const { app, desktop } = ctx;
    await threeUnsaved(ctx);

    await desktop.answer(await quitQuestion(ctx, 'quit-question-night.png'), 'Escape');
    await sleep(300);
    await waitTabs(app, ['a.txt*', 'b.txt*', '>Untitled*']);
    assert.deepEqual(desktop.dialogs(), [], 'one question, and no other after it');
    assert.ok(desktop.running());

    // Discard All is the second button.
    await desktop.answer(await quitQuestion(ctx), 'Tab', 'Return');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    assert.equal(await readFile(ctx.file('a.txt'), 'utf8'), 'a\n');
    assert.equal(await readFile(ctx.file('b.txt'), 'utf8'), 'b\n');
  },
);

story(
  'Save All writes every file and asks an untitled one for its name; cancelling that name keeps it open, and the next quit asks only about it',
  { name: 'tolvane-unsaved', files, prefs: { theme: 'ink' } },
  async (ctx) => {
    const { app, desktop } = ctx;
    await threeUnsaved(ctx);

    // Save All is the default button.
    await desktop.answer(await quitQuestion(ctx, 'quit-question-ink.png'), 'Return');
    const chooser = await desktop.dialog('^Save');
    assert.equal(await readFile(ctx.file('a.txt'), 'utf8'), 'a\nA');
    assert.equal(await readFile(ctx.file('b.txt'), 'utf8'), 'b\nB');
    await desktop.answer(chooser, 'Escape');
    await waitTabs(app, ['>Untitled*']);
    assert.equal(await editorText(app), 'draft');
    assert.ok(desktop.running());

    // One unsaved document left: its own question (Save), then its name.
    await desktop.answer(await quitQuestion(ctx), 'Return');
    await desktop.typeAndConfirm(await desktop.dialog('^Save'), 'draft.md');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    const saved = await waitFor(
      async () => {
        for (const dir of [ctx.sandbox.files, path.join(ctx.sandbox.env.HOME, 'Documents'), ctx.sandbox.env.HOME]) {
          const text = await readFile(path.join(dir, 'draft.md'), 'utf8').catch(() => null);
          if (text !== null) return text;
        }
        return null;
      },
      { what: 'draft.md written' },
    );
    assert.equal(saved, 'draft');
  },
);
