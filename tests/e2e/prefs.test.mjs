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
