// The built page served by scripts/serve-web and opened in Debian's Chromium:
// the editor as a plain browser runs it, with no host behind it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { chromiumPath } from './chromium.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export const phoneUserAgent =
  'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1';

export const chromiumArgs = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** Starts scripts/serve-web on a free port; resolves with its URL and a stop function. */
export async function startServeWeb() {
  const child = spawn(path.join(repo, 'scripts/serve-web'), ['0'], { cwd: repo, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const onData = (chunk) => {
      output += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(output);
      if (match) resolve(match[0]);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => reject(new Error(`serve-web ended with ${code}:\n${output}`)));
  });
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', resolve);
      child.kill('SIGTERM');
    });
  return { url, stop };
}

export async function launchChromium() {
  return chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
}

/**
 * The file pickers' windows are the one part a test cannot drive: these
 * stand-ins hand the page real handles from the origin-private file system,
 * named by `window.__nextPick` (no name: the user cancelled). Every call's
 * options are kept in `window.__pickerCalls`.
 */
export function pickerStandIn() {
  window.__pickerCalls = [];
  const pick = async (kind, options) => {
    window.__pickerCalls.push({ kind, options });
    const name = window.__nextPick;
    window.__nextPick = null;
    if (!name) throw new DOMException('The user aborted a request.', 'AbortError');
    const dir = await navigator.storage.getDirectory();
    return dir.getFileHandle(name, { create: kind === 'save' });
  };
  window.showOpenFilePicker = async (options) => [await pick('open', options)];
  window.showSaveFilePicker = async (options) => pick('save', options);
}

/** Writes bytes to a file of the page's origin-private file system. */
export function putFile(page, name, bytes) {
  return page.evaluate(
    async ([fileName, data]) => {
      const dir = await navigator.storage.getDirectory();
      const handle = await dir.getFileHandle(fileName, { create: true });
      const stream = await handle.createWritable();
      await stream.write(new Uint8Array(data));
      await stream.close();
    },
    [name, [...bytes]],
  );
}

/** The bytes of a file of the page's origin-private file system. */
export async function fileBytes(page, name) {
  const data = await page.evaluate(async (fileName) => {
    const dir = await navigator.storage.getDirectory();
    const file = await (await dir.getFileHandle(fileName)).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  }, name);
  return Buffer.from(data);
}

/** Loads the page and waits for the end of its start-up. */
export async function openEditor(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), 'true');
}

/** Waits for a toast with exactly this text. */
export async function toast(page, text) {
  await page.waitForFunction((t) => document.querySelector('.ne-toast')?.textContent === t, text, { timeout: 10000 });
}

/** Picks `name` through the page's Open button and waits for its editor. */
export async function pickAndOpen(page, name, opener = '.ne-empty-open') {
  await page.evaluate((n) => (window.__nextPick = n), name);
  await page.click(opener);
  await page.waitForFunction(
    (n) =>
      document.querySelector('.ne-tab[data-active="true"] .ne-tab-label')?.textContent === n &&
      !!document.querySelector('.cm-content'),
    name,
  );
}

/** The active editor's text, one string with line feeds. */
export function editorText(page) {
  // The document itself: Live hides markup from the drawn lines.
  return page.evaluate(() => {
    const el = document.querySelector('.ne-editor-area .cm-editor:not([hidden])');
    return el ? (window.__tolvaneTest.editorView(el)?.state.doc.toString() ?? null) : null;
  });
}
