// Loads every language support from a real build of the page in Chromium:
// each must arrive as a working CodeMirror support, from a chunk of its own,
// fetched only when the language is first asked for.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const fixture = path.join(here, 'fixtures/languages');
const chromiumPath = '/usr/bin/chromium';

// Languages served by a module that an earlier language in the registry
// already fetched: kotlin's (clike), fsharp's (mllike) and scheme's.
const sharingModules = ['scala', 'dart', 'csharp', 'objectivec', 'ocaml', 'racket'];

let outDir;
let server;
let baseUrl;
let browser;
let manifest;

const types = { '.html': 'text/html', '.js': 'text/javascript', '.json': 'application/json', '.css': 'text/css' };

before(async () => {
  assert.ok(existsSync(chromiumPath), `Chromium is expected at ${chromiumPath}`);
  outDir = await mkdtemp(path.join(tmpdir(), 'tolvane-languages-'));
  await build({
    configFile: false,
    root: fixture,
    base: './',
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, manifest: true, target: 'es2022', modulePreload: { polyfill: false } },
  });
  manifest = JSON.parse(await readFile(path.join(outDir, '.vite/manifest.json'), 'utf8'));

  server = createServer(async (req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.resolve(outDir, rel);
    if (!file.startsWith(outDir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}/`;

  browser = await chromium.launch({
    executablePath: chromiumPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

// Built file names of the entry and of everything it imports statically.
function startupFiles() {
  const entryKey = Object.keys(manifest).find((k) => manifest[k].isEntry);
  const files = new Set();
  const visit = (key) => {
    const chunk = manifest[key];
    if (files.has(chunk.file)) return;
    files.add(chunk.file);
    for (const dep of chunk.imports ?? []) visit(dep);
  };
  visit(entryKey);
  return files;
}

test('every language support loads on first use from its own chunk', async () => {
  const page = await browser.newPage();
  const failures = [];
  page.on('pageerror', (err) => failures.push(String(err)));
  const requested = [];
  page.on('request', (req) => {
    const { pathname } = new URL(req.url());
    if (pathname.endsWith('.js')) requested.push(pathname.replace(/^\//, ''));
  });

  await page.goto(baseUrl);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.waitForLoadState('networkidle');

  // Start-up fetched the entry and its static imports, no language chunk.
  const atStart = startupFiles();
  assert.deepEqual(new Set(requested), atStart);
  const languageChunks = Object.values(manifest).filter((c) => c.isDynamicEntry).map((c) => c.file);
  assert.equal(languageChunks.length, 18 + 57, 'one chunk per package and per legacy-mode module');

  const { ids, noLoaderIds } = await page.evaluate(() => ({
    ids: window.languageTest.ids,
    noLoaderIds: window.languageTest.noLoaderIds,
  }));
  assert.equal(ids.length, 81);
  assert.equal(noLoaderIds.length, 11);

  const sample = 'x = 1\n';
  const withoutOwnChunk = [];
  for (const id of ids) {
    const mark = requested.length;
    const report = await page.evaluate(([id, sample]) => window.languageTest.load(id, sample), [id, sample]);
    assert.deepEqual(
      report,
      { id, isSupport: true, isLanguage: true, parsedLength: sample.length, sameOnSecondCall: true, error: null },
      `support of ${id}`,
    );
    const fetched = requested.slice(mark).filter((f) => languageChunks.includes(f));
    assert.ok(fetched.length <= 1, `${id} fetched ${fetched.join(', ')}`);
    if (fetched.length === 0) withoutOwnChunk.push(id);
  }
  assert.deepEqual(withoutOwnChunk, sharingModules);
  assert.equal(await page.evaluate(() => window.languageTest.distinctLanguages()), 81);

  // Every language chunk was fetched, and no file twice.
  assert.deepEqual(new Set(requested.filter((f) => languageChunks.includes(f))), new Set(languageChunks));
  assert.equal(new Set(requested).size, requested.length, 'a file was fetched twice');

  // Languages without highlighting, and plain text, give nothing and fetch nothing.
  const mark = requested.length;
  for (const id of [...noLoaderIds, 'plaintext', 'no-such-language']) {
    const report = await page.evaluate(([id, sample]) => window.languageTest.load(id, sample), [id, sample]);
    assert.equal(report.isSupport, false, id);
    assert.equal(report.error, null, id);
  }
  assert.deepEqual(requested.slice(mark), []);
  assert.deepEqual(failures, []);
  await page.close();
});
