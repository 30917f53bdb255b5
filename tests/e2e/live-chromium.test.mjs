// The live preview in a real browser engine: a Markdown editor in Live with
// the application's style sheet, read back as the reader sees it (visible
// text, classes, computed styles), clicked with the real mouse.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectErrors, startFixturePage } from './support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

let fixture;
let page;
let errors;

before(async () => {
  fixture = await startFixturePage({ fixtureDir: path.join(here, 'fixtures/live'), prefix: 'tolvane-live' });
  page = await fixture.browser.newPage();
  errors = collectErrors(page, { console: true });
  await page.goto(fixture.baseUrl);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
});

after(() => fixture?.close());

/** Shows `text` in Live with a cursor where "‸" is (removed from the text), or with `ranges`. */
async function show(marked, { baseDir = '/docs', ranges } = {}) {
  const at = marked.indexOf('‸');
  const text = at >= 0 ? marked.slice(0, at) + marked.slice(at + 1) : marked;
  const sel = ranges ?? [[Math.max(at, 0), Math.max(at, 0)]];
  await page.evaluate(([t, r, b]) => window.liveFixture.show(t, r, b), [text, sel, baseDir]);
}

const lines = () => page.evaluate(() => window.liveFixture.visibleLines());
const classes = (text) => page.evaluate((t) => window.liveFixture.classesOf(t), text);
const style = (text, prop) => page.evaluate(([t, p]) => window.liveFixture.styleOf(t, p), [text, prop]);
const docText = () => page.evaluate(() => window.liveFixture.text());

// (document with the cursor at "‸") → the lines as shown, and the classes on
// some of their texts. The same table runs in the unit tests against the
// decorations alone (ui/test/editor/live-preview-walk.test.ts).
const walk = JSON.parse(readFileSync(path.join(here, 'fixtures/live/walk.json'), 'utf8'));

test('the walk: what each construct shows away from and at the cursor', async () => {
  for (const [name, marked, shown, classMap] of walk) {
    await show(marked);
    await page.evaluate(() => window.liveFixture.imagesLoaded());
    assert.deepEqual(await lines(), shown, name);
    for (const [text, want] of Object.entries(classMap))
      assert.deepEqual(await classes(text), want, `${name}: ${text}`);
  }
  // The one picture that is not there is the only failure.
  assert.deepEqual(
    errors.filter((e) => !/404/.test(e)),
    [],
  );
});

test('the look: heading size, strong weight, the live font stacks', async () => {
  await show('# Title\n\nSome **bold** and `code`\n‸');
  const fontSize = Number.parseFloat(await style('Title', 'font-size'));
  assert.equal(fontSize, 16 * 1.55);
  assert.equal(await style('bold', 'font-weight'), '600');
  assert.match(await style('code', 'font-family'), /monospace/);
  assert.doesNotMatch(await style('bold', 'font-family'), /monospace/);
});

test('a selection over three lines shows the markup of everything that starts on them', async () => {
  const text = '# A\n**b**\n[c](d.md)\n*e*';
  await show(text, { ranges: [[1, text.indexOf('[c]') + 1]] });
  assert.deepEqual(await lines(), ['# A', '**b**', '[c](d.md)', 'e']);
});

test('front matter: a rule on line 1 becomes front matter; closing on line 101 is too late', async () => {
  await show('---\ntitle: x\n---\n‸');
  assert.deepEqual(await lines(), ['---', 'title: x', '---', '']);
  assert.deepEqual(await classes('title: x'), ['ne-md-frontmatter']);

  // Closing on line 100 still counts; on line 101 line 1 is a rule again.
  for (const [closing, frontMatter] of [
    [100, true],
    [101, false],
  ]) {
    await show(`---\n${'k: v\n'.repeat(closing - 2)}---\n\n‸`);
    assert.equal((await lines())[0], frontMatter ? '---' : '―', `closing on line ${closing}`);
    assert.equal((await classes('k: v')).includes('ne-md-frontmatter'), frontMatter, `closing on line ${closing}`);
  }
});

test('images: an untitled document shows chips, the alt text or else the source', async () => {
  await show('![logo](img/logo.svg) ![](img/logo.svg)\n‸', { baseDir: null });
  assert.deepEqual(await lines(), ['{logo} {img/logo.svg}', '']);
  assert.equal(await page.evaluate(() => document.querySelector('.ne-md-image').dataset.placeholder), 'true');
});

test('a click on a task box ticks and unticks it in the text, and one undo takes it back', async () => {
  await show('- [X] done\n\n‸');
  const box = () => page.evaluate(() => window.liveFixture.pointAt('.ne-md-task-input'));
  let p = await box();
  await page.mouse.click(p.x, p.y);
  assert.equal(await docText(), '- [ ] done\n\n');
  assert.deepEqual((await lines())[0], '- ☐ done');
  p = await box();
  await page.mouse.click(p.x, p.y);
  assert.equal(await docText(), '- [x] done\n\n');
  await page.evaluate(() => window.liveFixture.undo());
  assert.equal(await docText(), '- [ ] done\n\n');
});

test('Control-click hands on a web link and a link to another note, never a javascript: one', async () => {
  await show('[web](https://example.org/a) [site](notes/page.md) [bad](javascript:alert(1))\n\n‸');
  for (const text of ['web', 'site', 'bad']) {
    const p = await page.evaluate((t) => window.liveFixture.pointAtText(t), text);
    await page.keyboard.down('Control');
    await page.mouse.click(p.x, p.y);
    await page.keyboard.up('Control');
  }
  // A plain click opens nothing.
  const p = await page.evaluate(() => window.liveFixture.pointAtText('web'));
  await page.mouse.click(p.x, p.y);
  // The page's opener tells the note (opened in a tab) from the web address.
  assert.deepEqual(await page.evaluate(() => window.liveFixture.opened()), ['https://example.org/a', 'notes/page.md']);
});

test('a text of 2097153 characters gets no decorations; one character less does', async () => {
  const body = '# T\n\n**b**\n';
  const pad = (n) => body + 'x'.repeat(n - body.length);
  await page.evaluate((t) => window.liveFixture.show(t, [[t.length, t.length]]), pad(2097153));
  assert.equal(await page.evaluate(() => window.liveFixture.decorated()), 0);
  await page.evaluate((t) => window.liveFixture.show(t, [[t.length, t.length]]), pad(2097152));
  assert.ok((await page.evaluate(() => window.liveFixture.decorated())) > 0);
});
