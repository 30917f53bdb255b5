// Files as people have them, in the running app through the X server: legacy
// encodings and mixed line breaks open with their form in the status bar, an
// edit typed and saved with Ctrl+S changes only its own bytes, a file that
// cannot be written back exactly stays read-only, and the user can read a
// file again in another encoding, save it in another (Ctrl+Z undoes the
// conversion), and is asked, before a character the encoding cannot hold is
// saved, which encoding that holds the text to save in instead.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import {
  clickElement,
  editorText,
  root,
  sleep,
  startApp,
  stopApp,
  story,
  toasts,
  waitFor,
  waitTabs,
  waitToast,
  xdotool,
} from './support/app.mjs';

const EDITOR = '.cm-editor:not([hidden]) .cm-content';
const FIXTURES = path.join(root, 'tests/e2e/fixtures/encodings');

// Per file: the encoding and line-ending labels the status bar must show, and
// whether it opens read-only. The read-only one is Windows-1252 but for one
// byte that code page leaves undefined.
const CASES = [
  // Latin-1 without its control codes reads the same in Windows-1252.
  { file: 'latin1-readme.txt', encoding: 'Windows-1252', eol: 'LF' },
  { file: 'cp1252-prices.csv', encoding: 'Windows-1252', eol: 'CRLF' },
  { file: 'koi8r.txt', encoding: 'KOI8-R', eol: 'LF' },
  { file: 'shift-jis.txt', encoding: 'Shift_JIS', eol: 'LF' },
  { file: 'gb18030.txt', encoding: 'GB18030', eol: 'LF' },
  { file: 'cp1252-undefined.txt', encoding: 'Windows-1252', eol: 'LF', readOnly: true },
  { file: 'mixed-crlf-lf.txt', encoding: 'UTF-8', eol: 'Mixed → CRLF', mixed: 'CRLF' },
  // Lone carriage returns are written as CR LF, the nearer of the two styles.
  { file: 'lone-cr.txt', encoding: 'UTF-8', eol: 'Mixed → CRLF', mixed: 'CRLF' },
];

const fixture = (name) => readFile(path.join(FIXTURES, name));
const status = (app) =>
  app.exec(`return ['.ne-name', '.ne-encoding', '.ne-eol', '.ne-readonly'].map((s) => {
    const el = document.querySelector(s);
    return el && !el.hidden ? el.textContent : null;
  });`);

/**
 * The bytes a file must have after " ok" was typed at the end of its first
 * line and it was saved: every break in the style written, and those three
 * bytes (the same in each of these encodings) before the first one.
 */
function edited(original, style) {
  let text = original.toString('latin1');
  if (style) text = text.replace(/\r\n|\r|\n/g, style === 'CRLF' ? '\r\n' : '\n');
  const cut = text.search(/\r|\n/);
  return Buffer.from(`${text.slice(0, cut)} ok${text.slice(cut)}`, 'latin1');
}

async function paletteShown(app) {
  await waitFor(() => app.exec('return !document.querySelector(".ne-palette-overlay").hidden'), {
    what: 'the palette',
  });
}

/** Types a query into the open palette and runs the first entry it keeps. */
async function pick(app, desktop, query) {
  await paletteShown(app);
  const names = { ' ': 'space', '-': 'minus', '.': 'period' };
  await desktop.key(...[...query].map((c) => names[c] ?? c), 'Return');
}

test('legacy and mixed files: shown as they are, an edit saved changes only its own bytes', async () => {
  const files = {};
  for (const c of CASES) files[c.file] = await fixture(c.file);
  const ctx = await startApp({ name: 'tolvane-encodings', files });
  const { app, desktop, file } = ctx;
  try {
    await waitTabs(
      app,
      CASES.map((c, i) => (i === CASES.length - 1 ? '>' : '') + c.file),
    );
    // Opened together, only the file left in front gives its notice; the
    // others give theirs when they are shown.
    await waitToast(app, 'lone-cr.txt mixes line endings. Saving writes them all as CRLF.');
    await sleep(1000);
    assert.deepEqual(await toasts(app), ['lone-cr.txt mixes line endings. Saving writes them all as CRLF.']);
    for (const [i, c] of CASES.entries()) {
      const original = files[c.file];
      await desktop.key(`alt+${i + 1}`);
      await waitFor(async () => (await status(app))[0] === c.file, { what: `${c.file} shown` });
      const [, encoding, eol, badge] = await status(app);
      assert.deepEqual([encoding, eol], [c.encoding, c.eol], `${c.file}: the status bar`);
      await clickElement(app, desktop, EDITOR);
      const before = await editorText(app);
      await desktop.key('ctrl+Home', 'End', 'space', 'o', 'k', 'ctrl+s');

      if (c.readOnly) {
        assert.equal(badge, 'Read-only (not exact in Windows-1252)');
        await waitToast(app, `${c.file} is read-only: reopen it with another encoding first`);
        assert.equal(await editorText(app), before, `${c.file}: nothing typed`);
        assert.ok((await readFile(file(c.file))).equals(original), `${c.file}: untouched`);
        // The badge offers the way out: read again in ISO-8859-1, which
        // defines every byte, the file is editable and saved as exactly.
        await clickElement(app, desktop, '.ne-readonly');
        await pick(app, desktop, 'iso-8859-1');
        await waitFor(async () => (await status(app))[1] === 'ISO-8859-1', { what: `${c.file}: reopened` });
        await clickElement(app, desktop, EDITOR);
        await desktop.key('ctrl+Home', 'End', 'space', 'o', 'k', 'ctrl+s');
      }
      assert.equal((await status(app))[3], null, `${c.file}: no read-only badge`);
      const want = edited(original, c.mixed);
      await waitFor(async () => (await readFile(file(c.file))).equals(want), { what: `${c.file} saved` });
      await waitTabs(
        app,
        CASES.map((d, j) => (j === i ? '>' : '') + d.file),
      );
      if (c.mixed) {
        // Saved in one style, which the status bar now shows plainly.
        await waitFor(async () => (await status(app))[2] === c.mixed, { what: `${c.file}: one style` });
      }
    }
    // Each mixed file said once, when it was first shown, what a save does.
    const said = (await toasts(app)).filter((t) => t.includes(' mixes line endings.'));
    assert.deepEqual(said, [
      'lone-cr.txt mixes line endings. Saving writes them all as CRLF.',
      'mixed-crlf-lf.txt mixes line endings. Saving writes them all as CRLF.',
    ]);
    assert.ok(
      (await toasts(app)).some((t) =>
        t.startsWith("cp1252-undefined.txt can't be written back exactly as Windows-1252"),
      ),
    );
  } finally {
    await stopApp(ctx);
  }
});

story(
  'Reopen with Encoding from the palette reads the file again in the encoding picked, and remembers it',
  async () => ({ name: 'tolvane-encodings', files: { 'koi8r.txt': await fixture('koi8r.txt') } }),
  async ({ app, desktop, file, sandbox }) => {
    await waitTabs(app, ['>koi8r.txt']);
    // Read as Windows-1251 instead: the same bytes, other letters.
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+k');
    await pick(app, desktop, 'reopen with');
    await pick(app, desktop, 'windows-1251');
    const bytes = await readFile(file('koi8r.txt'));
    await waitFor(async () => (await status(app))[1] === 'Windows-1251', { what: 'Windows-1251 shown' });
    assert.equal(await editorText(app), new TextDecoder('windows-1251').decode(bytes));
    await waitTabs(app, ['>koi8r.txt']);
    await waitFor(
      async () => JSON.parse(await readFile(sandbox.prefsFile, 'utf8')).prefs.encodings?.[file('koi8r.txt')],
      { what: 'the choice stored' },
    );
    // Closed and opened again from the recent files: read as chosen.
    await desktop.key('ctrl+w');
    await waitTabs(app, []);
    await desktop.key('ctrl+k');
    await pick(app, desktop, 'koi8r.txt');
    await waitTabs(app, ['>koi8r.txt']);
    assert.equal((await status(app))[1], 'Windows-1251');
    assert.equal(await editorText(app), new TextDecoder('windows-1251').decode(bytes));

    // With unsaved changes it asks first; Cancel keeps the text typed.
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+Home', 'x');
    await waitTabs(app, ['>koi8r.txt*']);
    await clickElement(app, desktop, '.ne-encoding');
    await pick(app, desktop, 'reopen');
    await pick(app, desktop, 'koi8-r');
    const question = await desktop.dialog();
    await desktop.answer(question, 'shift+Tab', 'Return');
    assert.ok((await editorText(app)).startsWith('x'));
    // Asked again, Reopen reads the file as KOI8-R, the typed letter gone.
    await clickElement(app, desktop, '.ne-encoding');
    await pick(app, desktop, 'reopen');
    await pick(app, desktop, 'koi8-r');
    await desktop.answer(await desktop.dialog(), 'Return');
    await waitFor(async () => (await status(app))[1] === 'KOI8-R', { what: 'KOI8-R shown' });
    assert.equal(await editorText(app), new TextDecoder('koi8-r').decode(bytes));
    await waitTabs(app, ['>koi8r.txt']);
  },
);

story(
  'Save with Encoding writes the file in the encoding picked; a conversion is one undo step that Ctrl+Z puts back',
  { name: 'tolvane-encodings', files: { 'notes.txt': 'one\ntwo\n' } },
  async ({ app, desktop, file }) => {
    await waitTabs(app, ['>notes.txt']);
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+k');
    await pick(app, desktop, 'save with enc');
    await pick(app, desktop, 'utf-16 le');
    const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
    await waitFor(async () => (await readFile(file('notes.txt'))).equals(utf16('one\ntwo\n')), {
      what: 'saved as UTF-16 LE',
    });
    await waitTabs(app, ['>notes.txt']);
    assert.equal((await status(app))[1], 'UTF-16 LE');
    await clickElement(app, desktop, '.ne-eol');
    await pick(app, desktop, 'crlf');
    await waitFor(async () => (await status(app))[2] === 'CRLF', { what: 'CRLF shown' });
    await waitTabs(app, ['>notes.txt*']);

    // Each conversion is its own step back.
    await desktop.key('ctrl+z');
    await waitFor(async () => (await status(app))[2] === 'LF', { what: 'LF again' });
    assert.equal((await status(app))[1], 'UTF-16 LE');
    await desktop.key('ctrl+z');
    await waitFor(async () => (await status(app))[1] === 'UTF-8', { what: 'UTF-8 again' });
    assert.equal(await editorText(app), 'one\ntwo\n');

    await desktop.key('ctrl+shift+z', 'ctrl+shift+z', 'ctrl+s');
    await waitFor(async () => (await readFile(file('notes.txt'))).equals(utf16('one\r\ntwo\r\n')), {
      what: 'saved as UTF-16 LE, CRLF',
    });
    await waitTabs(app, ['>notes.txt']);
  },
);

// An English desktop, and the code pages' bytes of the few letters typed.
const ENGLISH = { LANG: 'en_US.UTF-8', LANGUAGE: 'en_US:en' };
const cp1252 = { ñ: 0xf1 };
const cp1254 = { ñ: 0xf1, ğ: 0xf0 };

story(
  'a Western file reads as Windows-1252 on an English desktop; a character it cannot hold asks which encoding holds the text',
  async () => ({
    name: 'tolvane-encodings',
    files: { 'cp1252-menu.csv': await fixture('cp1252-menu.csv') },
    env: ENGLISH,
  }),
  async ({ app, desktop, file }) => {
    const original = await readFile(file('cp1252-menu.csv'));
    // The letters typed go at the end of the first line.
    const withTyped = (map, ...letters) => {
      const cut = original.indexOf(0x0d);
      return Buffer.concat([
        original.subarray(0, cut),
        Buffer.from(letters.map((l) => map[l])),
        original.subarray(cut),
      ]);
    };
    await waitTabs(app, ['>cp1252-menu.csv']);
    assert.deepEqual((await status(app)).slice(1, 3), ['Windows-1252', 'CRLF']);
    assert.ok((await editorText(app)).includes('Coffee,€2.50,“fresh”'));

    // A letter the code page holds is saved in it, without a question.
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+Home', 'End', 'ntilde', 'ctrl+s');
    await waitFor(async () => (await readFile(file('cp1252-menu.csv'))).equals(withTyped(cp1252, 'ñ')), {
      what: 'saved in Windows-1252',
    });
    await waitTabs(app, ['>cp1252-menu.csv']);

    // One it does not: the question. Dismissed, nothing is written.
    await desktop.key('gbreve', 'ctrl+s');
    await desktop.answer(await desktop.dialog(), 'Escape');
    await sleep(300);
    assert.ok((await readFile(file('cp1252-menu.csv'))).equals(withTyped(cp1252, 'ñ')));
    await waitTabs(app, ['>cp1252-menu.csv*']);
    assert.equal((await status(app))[1], 'Windows-1252');

    // Asked again, its first answer is the one code page that holds the
    // euro sign, the quotes, ñ and ğ together: Windows-1254.
    await desktop.key('ctrl+s');
    await desktop.answer(await desktop.dialog(), 'Return');
    await waitFor(async () => (await readFile(file('cp1252-menu.csv'))).equals(withTyped(cp1254, 'ñ', 'ğ')), {
      what: 'saved in Windows-1254',
    });
    assert.equal((await status(app))[1], 'Windows-1254');
    await waitTabs(app, ['>cp1252-menu.csv']);

    // Letters no legacy encoding holds together: the answer is UTF-8.
    await desktop.key('ctrl+End', 'Cyrillic_ya', 'Greek_alpha', 'ctrl+s');
    await desktop.answer(await desktop.dialog(), 'Return');
    await waitFor(
      async () =>
        (await readFile(file('cp1252-menu.csv'))).toString('utf8') === (await editorText(app)).replace(/\n/g, '\r\n'),
      { what: 'saved as UTF-8' },
    );
    assert.equal((await status(app))[1], 'UTF-8');
  },
);

story(
  "the desktop's language names the encoding among those that read the same: the same file is Windows-1250 on a Czech desktop",
  async () => ({
    name: 'tolvane-encodings',
    files: { 'cp1252-menu.csv': await fixture('cp1252-menu.csv') },
    env: { LANG: 'cs_CZ.UTF-8', LANGUAGE: 'cs_CZ:cs' },
  }),
  async ({ app }) => {
    await waitTabs(app, ['>cp1252-menu.csv']);
    assert.equal((await status(app))[1], 'Windows-1250');
    assert.ok((await editorText(app)).includes('Coffee,€2.50,“fresh”'));
  },
);

story(
  'Save with Encoding to one that cannot hold the text asks first, and saves in the encoding chosen',
  async () => ({ name: 'tolvane-encodings', files: { 'notes.txt': 'caf\u00e9 \u20ac\n' }, env: ENGLISH }),
  async ({ app, desktop, file }) => {
    await waitTabs(app, ['>notes.txt']);
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+k');
    await pick(app, desktop, 'save with enc');
    // ISO-8859-1 has no euro sign; the question offers its kin first.
    await pick(app, desktop, 'iso-8859-1');
    await desktop.answer(await desktop.dialog(), 'Return');
    const want = Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x20, 0x80, 0x0a]);
    await waitFor(async () => (await readFile(file('notes.txt'))).equals(want), { what: 'saved in Windows-1252' });
    assert.equal((await status(app))[1], 'Windows-1252');
    await waitTabs(app, ['>notes.txt']);
  },
);

/** The placeholder of the palette once it is shown: what it asks for. */
async function paletteAsks(app) {
  await paletteShown(app);
  return app.exec('return document.querySelector(".ne-palette-overlay input").placeholder');
}

story(
  "the File menu's encoding and line-ending items open their pickers, which act on the document",
  { name: 'tolvane-encodings', files: { 'notes.txt': 'one\ntwo\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.txt']);
    // File opened from the keyboard, its items counted from Quit at the end
    // upwards: Quit, Toggle Reopening, Export, Print, Close Tab, then
    // Change Line Endings, Save with Encoding and Reopen with Encoding.
    const fromFileMenu = async (ups) => {
      desktop.focusMain();
      xdotool('key', 'F10');
      await sleep(400);
      for (let i = 0; i < ups; i++) {
        xdotool('key', 'Up');
        await sleep(100);
      }
      xdotool('key', 'Return');
    };
    await fromFileMenu(6);
    assert.equal(await paletteAsks(app), 'Line endings notes.txt is saved with');
    await pick(app, desktop, 'crlf');
    await waitFor(async () => (await status(app))[2] === 'CRLF', { what: 'CRLF shown' });
    await waitTabs(app, ['>notes.txt*']);

    await fromFileMenu(7);
    assert.equal(await paletteAsks(app), 'Save notes.txt as\u2026');
    await pick(app, desktop, 'utf-16 le');
    await waitFor(async () => (await status(app))[1] === 'UTF-16 LE', { what: 'UTF-16 LE shown' });

    await fromFileMenu(8);
    assert.equal(await paletteAsks(app), 'Read notes.txt again as\u2026');
    await desktop.key('Escape');
    await waitFor(() => app.exec('return document.querySelector(".ne-palette-overlay").hidden'), {
      what: 'the palette closed',
    });
    assert.deepEqual((await status(app)).slice(1, 3), ['UTF-16 LE', 'CRLF']);
  },
);
