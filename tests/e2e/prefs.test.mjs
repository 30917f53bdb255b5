// Preferences in the real store file: the first start, a stored light theme
// painting the native window, font size, and the file's written form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  launch,
  makeSandbox,
  waitFor,
  artifacts,
  attachDesktop,
  typeInEditor,
  screenPixel,
  sleep,
  windowOrigin,
} from './support/app.mjs';

test('the first start is dark and writes the store file only on the first change', async () => {
  const sandbox = await makeSandbox('prefs-first');
  const app = await launch({ sandbox });
  try {
    assert.equal(await app.exec('return document.documentElement.dataset.theme'), 'night');
    assert.equal(existsSync(sandbox.prefsFile), false);
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'view.theme' });
    await waitFor(() => existsSync(sandbox.prefsFile), { what: 'prefs.json' });
    assert.equal(await app.exec('return document.documentElement.dataset.theme'), 'ink');
    const text = await readFile(sandbox.prefsFile, 'utf8');
    const stored = JSON.parse(text);
    assert.equal(stored.prefs.theme, 'ink');
    // Two-space pretty JSON with no final line feed.
    assert.equal(text, JSON.stringify(stored, null, 2));
    // The light theme reaches the native window at once.
    const { x, y } = windowOrigin();
    await waitFor(() => screenPixel(x + 880, y + 8) === '#f5efe4', { what: 'the light window', timeout: 5000 });
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('a stored light theme and font size apply at start, the window painted #f5efe4', async () => {
  const sandbox = await makeSandbox('prefs-ink');
  await mkdir(path.dirname(sandbox.prefsFile), { recursive: true });
  await writeFile(sandbox.prefsFile, JSON.stringify({ prefs: { theme: 'ink', fontSize: 20, wrap: false } }, null, 2));
  const app = await launch({ sandbox });
  try {
    assert.equal(await app.exec('return document.documentElement.dataset.theme'), 'ink');
    assert.equal(
      await app.exec(
        `return getComputedStyle(document.querySelector('.ne-editor-area')).getPropertyValue('--ne-editor-font-size').trim()`,
      ),
      '20px',
    );
    const { x, y } = windowOrigin();
    execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'prefs-ink-window.png')]);
    // The menu bar (native) and the page both show the light background.
    assert.equal(screenPixel(x + 880, y + 8), '#f5efe4');
    assert.equal(screenPixel(x + 450, y + 600), '#f5efe4');
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('with unsaved text, the close button asks and Cancel keeps the window open', async () => {
  const sandbox = await makeSandbox('prefs-close');
  const app = await launch({ sandbox });
  try {
    const desktop = await attachDesktop(app);
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitFor(() => app.exec('return !!document.querySelector(".cm-content")'), { what: 'an editor' });
    await typeInEditor(app, 'keep me');
    execFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), '../../build/tools/x11-close-request'), [
      desktop.main,
    ]);
    const dialog = await desktop.dialog();
    await desktop.answer(dialog, 'Escape');
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(desktop.running(), 'the window is still open');
    assert.match(await app.exec('return document.querySelector(".cm-content").textContent'), /keep me/);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

/** The preferences sheet's state as the page shows it. */
const sheet = (app) =>
  app.exec(`const card = document.querySelector('.ne-prefs-backdrop');
    const area = document.querySelector('.ne-editor-area');
    return {
      open: !!card && !card.hidden,
      focused: document.activeElement?.dataset?.pref ?? (document.activeElement?.closest('.cm-editor') ? 'editor' : null),
      fontSize: getComputedStyle(document.querySelector('.cm-content')).fontSize,
      fontFamily: getComputedStyle(document.querySelector('.cm-scroller')).fontFamily,
      wrapped: !!document.querySelector('.cm-editor:not([hidden]) .cm-lineWrapping'),
      sizeField: document.querySelector('[data-pref="fontSize"]')?.value,
      wrapField: document.querySelector('[data-pref="wrap"]')?.checked,
    };`);

test('the preferences sheet: Ctrl+, opens it, font, font size and wrap change live from the keyboard, Escape closes, a restart keeps them', async () => {
  const sandbox = await makeSandbox('prefs-sheet');
  await writeFile(path.join(sandbox.files, 'notes.md'), `# Notes\n\n${'a long line of words '.repeat(20)}\n`);
  let app = await launch({ sandbox, args: ['notes.md'] });
  try {
    let desktop = await attachDesktop(app);
    await waitFor(() => app.exec('return !!document.querySelector(".cm-content")'), { what: 'an editor' });
    const before = await sheet(app);
    assert.deepEqual([before.open, before.fontSize, before.wrapped], [false, '15px', true]);
    await desktop.key('ctrl+comma');
    await waitFor(async () => (await sheet(app)).open, { what: 'the sheet' });
    assert.equal((await sheet(app)).focused, 'theme', 'the first setting has the keys');
    execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'prefs-sheet-night.png')]);

    // The font, one Tab on: Down picks the first installed family, at once.
    await desktop.key('Tab');
    assert.equal((await sheet(app)).focused, 'fontFamily');
    await desktop.key('Down');
    await waitFor(async () => (await sheet(app)).fontFamily.startsWith('"DejaVu Sans Mono"'), {
      what: 'the editor in DejaVu Sans Mono',
    });
    // The size, one Tab on: Up twice makes 17, at once.
    await desktop.key('Tab');
    assert.equal((await sheet(app)).focused, 'fontSize');
    await desktop.key('Up', 'Up');
    await waitFor(async () => (await sheet(app)).fontSize === '17px', { what: 'the editor at 17px' });
    // On past tab width and spaces to wrap; Space turns it off.
    await desktop.key('Tab', 'Tab', 'Tab');
    assert.equal((await sheet(app)).focused, 'wrap');
    await desktop.key('space');
    await waitFor(async () => !(await sheet(app)).wrapped, { what: 'the editor without wrapping' });
    // Tab from the last setting comes round to the close button, inside the sheet.
    for (let i = 0; i < 10 && (await sheet(app)).focused !== null; i++) await desktop.key('Tab');
    assert.equal(await app.exec('return document.activeElement.classList.contains("ne-prefs-close")'), true);

    await desktop.key('Escape');
    await waitFor(async () => !(await sheet(app)).open, { what: 'the sheet closed' });
    assert.equal((await sheet(app)).focused, 'editor', 'the keys are back in the editor');
    await waitFor(
      async () => {
        const stored = JSON.parse(await readFile(sandbox.prefsFile, 'utf8')).prefs;
        return stored.fontSize === 17 && stored.wrap === false && stored.fontFamily === 'DejaVu Sans Mono';
      },
      { what: 'the store file' },
    );

    await app.close();
    app = await launch({ sandbox, args: ['notes.md'] });
    desktop = await attachDesktop(app);
    await waitFor(() => app.exec('return !!document.querySelector(".cm-content")'), { what: 'an editor' });
    await desktop.key('ctrl+comma');
    await waitFor(async () => (await sheet(app)).open, { what: 'the sheet' });
    const kept = await sheet(app);
    assert.deepEqual(
      [kept.fontSize, kept.wrapped, kept.sizeField, kept.wrapField, kept.fontFamily.split(',')[0]],
      ['17px', false, '17', false, '"DejaVu Sans Mono"'],
    );

    // The light theme from the sheet, for its picture.
    await app.exec(`const theme = document.querySelector('[data-pref="theme"]');
      theme.value = 'ink'; theme.dispatchEvent(new Event('change'));`);
    await waitFor(async () => (await app.exec('return document.documentElement.dataset.theme')) === 'ink', {
      what: 'the light theme',
    });
    await sleep(300);
    execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'prefs-sheet-ink.png')]);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
