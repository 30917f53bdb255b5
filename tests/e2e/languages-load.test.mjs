// Loads every language support from a real build of the page in Chromium:
// each must arrive as a working CodeMirror support, from a chunk of its own,
// fetched only when the language is first asked for.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectErrors, startFixturePage } from './support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

// Languages served by a module that an earlier language in the registry
// already fetched: kotlin's (clike), fsharp's (mllike) and scheme's.
const sharingModules = ['scala', 'dart', 'csharp', 'objectivec', 'ocaml', 'racket'];

let fixture;
let manifest;

before(async () => {
  fixture = await startFixturePage({
    fixtureDir: path.join(here, 'fixtures/languages'),
    prefix: 'tolvane-languages',
    viteConfig: { build: { manifest: true } },
  });
  manifest = JSON.parse(await readFile(path.join(fixture.outDir, '.vite/manifest.json'), 'utf8'));
});

after(() => fixture?.close());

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
  const page = await fixture.browser.newPage();
  const failures = collectErrors(page);
  const requested = [];
  page.on('request', (req) => {
    const { pathname } = new URL(req.url());
    if (pathname.endsWith('.js')) requested.push(pathname.replace(/^\//, ''));
  });

  await page.goto(fixture.baseUrl);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.waitForLoadState('networkidle');

  // Start-up fetched the entry and its static imports, no language chunk.
  const atStart = startupFiles();
  assert.deepEqual(new Set(requested), atStart);
  const languageChunks = Object.values(manifest)
    .filter((c) => c.isDynamicEntry)
    .map((c) => c.file);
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
