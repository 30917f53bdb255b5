// The editor view in a real browser engine: a Vite build of a small entry
// that exposes createEditor, served locally and driven in Chromium. Each test
// gets a fresh page, so the language and Markdown-setup caches start empty.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectErrors, startFixturePage } from './support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

let fixture;

before(async () => {
  fixture = await startFixturePage({ fixtureDir: path.join(here, 'fixtures/editor'), prefix: 'tolvane-editor' });
});

after(() => fixture?.close());

/** A fresh page on the fixture; `errors` collects uncaught errors and console errors. */
async function freshPage(t) {
  const page = await fixture.browser.newPage();
  t.after(() => page.close());
  const errors = collectErrors(page, { console: true });
  const requests = [];
  page.on('request', (req) => requests.push(new URL(req.url()).pathname));
  await page.goto(fixture.baseUrl);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  return { page, errors, requests };
}

const rgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

test('setLanguage: the last request wins whatever order the loads finish in', async (t) => {
  // Markdown finishes last: Python is already loaded, Markdown and its setup are not.
  {
    const { page, errors } = await freshPage(t);
    const result = await page.evaluate(async () => {
      const fx = window.editorFixture;
      await fx.loadLanguageSupport('python');
      const h = fx.mount();
      const md = h.setLanguage('markdown');
      const py = h.setLanguage('python');
      await py;
      const afterPython = fx.languageName(h.view);
      await md;
      await fx.nextFrame();
      return { afterPython, final: fx.languageName(h.view) };
    });
    assert.deepEqual(result, { afterPython: 'python', final: 'python' });
    assert.deepEqual(errors, []);
  }
  // Python finishes last: Markdown and its setup are already loaded.
  {
    const { page, errors } = await freshPage(t);
    const result = await page.evaluate(async () => {
      const fx = window.editorFixture;
      await fx.mount().setLanguage('markdown');
      const h = fx.mount();
      const md = h.setLanguage('markdown');
      const py = h.setLanguage('python');
      await md;
      const afterMarkdown = fx.languageName(h.view);
      await py;
      return { afterMarkdown, final: fx.languageName(h.view) };
    });
    assert.deepEqual(result, { afterMarkdown: null, final: 'python' });
    assert.deepEqual(errors, []);
  }
});

test('the Markdown setup is its own chunk, fetched once on first use, with GFM, fenced code, its keymap and link pasting', async (t) => {
  const { page, errors, requests } = await freshPage(t);
  const setupChunk = (p) => /\/markdown-setup-[^/]*\.js$/.test(p);
  assert.equal(requests.filter(setupChunk).length, 0);

  const result = await page.evaluate(async () => {
    const fx = window.editorFixture;
    const a = fx.mount({ languageId: 'markdown' });
    const b = fx.mount({ languageId: 'markdown' });
    a.setText(
      '# Title\n\n```python\ndef f():\n    return "s"\n```\n\n- [ ] task\n\n~~gone~~ www.example.com\n\n| a | b |\n|---|---|\n| 1 | 2 |\n',
    );
    await a.setLanguage('markdown');
    await b.setLanguage('markdown');
    // The fenced block's own language arrives later and is parsed in then.
    await fx.until(() => fx.tokenColor(a.view, 'def') !== null);
    window.a = a;
    return {
      name: fx.languageName(a.view),
      def: fx.tokenColor(a.view, 'def'),
      str: fx.tokenColor(a.view, '"s"'),
      nodes: fx.nodeNames(a.view),
    };
  });
  assert.equal(requests.filter(setupChunk).length, 1);
  assert.equal(result.name, 'markdown');
  assert.equal(result.def, rgb('#C792EA'));
  assert.equal(result.str, rgb('#9ECE6A'));
  for (const node of ['Table', 'Task', 'Strikethrough', 'URL']) assert.ok(result.nodes.includes(node), node);

  // Enter continues the task list; pasting an address over "task" links it.
  await page.evaluate(() => {
    const text = window.a.getText();
    window.a.view.dispatch({ selection: { anchor: text.indexOf('task') + 4 } });
    window.a.focus();
  });
  await page.keyboard.press('Enter');
  await page.keyboard.type('next');
  const edited = await page.evaluate(() => {
    const text = window.a.getText();
    const from = text.indexOf('task');
    window.a.view.dispatch({ selection: { anchor: from, head: from + 4 } });
    window.editorFixture.paste(window.a.view, 'https://example.com/x');
    return window.a.getText();
  });
  assert.ok(edited.includes('- [ ] [task](https://example.com/x)\n- [ ] next\n'), edited);
  assert.deepEqual(errors, []);
});

test('destroying an editor while its language loads applies nothing and raises nothing', async (t) => {
  const { page, errors, requests } = await freshPage(t);
  const result = await page.evaluate(async () => {
    const fx = window.editorFixture;
    // Destroyed while the support itself loads.
    const a = fx.mount({ languageId: 'python' });
    const pending = a.setLanguage('python');
    a.destroy();
    await pending;
    // Destroyed while the Markdown setup chunk loads: the support is cached,
    // so a few microtasks bring the request past the support.
    await fx.loadLanguageSupport('markdown');
    const b = fx.mount();
    const md = b.setLanguage('markdown');
    for (let i = 0; i < 5; i++) await Promise.resolve();
    b.destroy();
    await md;
    await fx.nextFrame();
    return {
      a: fx.languageName(a.view),
      b: fx.languageName(b.view),
      attached: document.querySelectorAll('.cm-editor').length,
    };
  });
  assert.deepEqual(result, { a: null, b: null, attached: 0 });
  assert.equal(requests.filter((p) => /\/markdown-setup-/.test(p)).length, 1, 'the setup chunk was being fetched');
  assert.deepEqual(errors, []);
});

test('setText replaces the text outside the undo history and clamps the selection', async (t) => {
  const { page } = await freshPage(t);
  const result = await page.evaluate(() => {
    const fx = window.editorFixture;
    const { EditorSelection } = fx;
    const h = fx.mount();
    h.setText('hello world');
    h.view.dispatch({
      selection: EditorSelection.create([EditorSelection.range(0, 1), EditorSelection.range(5, 11)], 1),
    });
    h.setText('abc');
    const kept = h.view.state.selection.toJSON();
    const depth = fx.undoDepth(h.view.state);
    h.view.dispatch({ selection: EditorSelection.single(2) });
    h.setText('xyz!', false);
    return { kept, depth, reset: h.view.state.selection.toJSON(), text: h.getText(), updates: h.updates };
  });
  assert.deepEqual(result.kept, {
    ranges: [
      { anchor: 0, head: 1 },
      { anchor: 3, head: 3 },
    ],
    main: 1,
  });
  assert.equal(result.depth, 0);
  assert.deepEqual(result.reset, { ranges: [{ anchor: 0, head: 0 }], main: 0 });
  assert.equal(result.text, 'xyz!');
  assert.deepEqual(result.updates, ['hello world', 'abc', 'xyz!']);
});

test('scrollToLine puts the line at the top, rounded and clamped; topVisibleLine reads it back', async (t) => {
  const { page } = await freshPage(t);
  const result = await page.evaluate(async () => {
    const fx = window.editorFixture;
    const h = fx.mount();
    h.setText(Array.from({ length: 500 }, (_, i) => `line ${i + 1}`).join('\n'));
    await fx.nextFrame();
    const out = {};
    for (const line of [250, 2.6, 0, -3, 1e6, 500, 120]) {
      h.scrollToLine(line);
      await fx.nextFrame();
      out[line] = { top: h.topVisibleLine(), scrollTop: Math.round(h.view.scrollDOM.scrollTop) };
    }
    const s = h.view.scrollDOM;
    return { out, maxScroll: Math.round(s.scrollHeight - s.clientHeight) };
  });
  const { out, maxScroll } = result;
  assert.equal(out[250].top, 250);
  assert.equal(out[120].top, 120);
  assert.equal(out[2.6].top, 3);
  assert.deepEqual(out[0], { top: 1, scrollTop: 0 });
  assert.deepEqual(out[-3], { top: 1, scrollTop: 0 });
  // The last line cannot rise above the bottom of the content: it goes as far as it can.
  assert.deepEqual(out[1e6], out[500]);
  assert.equal(out[500].scrollTop, maxScroll);
  assert.ok(out[500].top > 450 && out[500].top < 500, `last page starts at ${out[500].top}`);
});

test('Mod-g does not find the next match; F3 does; an application binding gets Mod-g', async (t) => {
  const { page } = await freshPage(t);
  await page.evaluate(() => {
    const fx = window.editorFixture;
    const h = fx.mount();
    window.h = h;
    window.appCalls = [];
    h.setText('foo bar foo bar foo');
    fx.setSearch(h.view, 'foo');
    h.focus();
  });
  const selection = () => page.evaluate(() => window.h.view.state.selection.main.toJSON());

  await page.keyboard.press('F3');
  assert.deepEqual(await selection(), { anchor: 0, head: 3 });
  await page.keyboard.press('Control+g');
  assert.deepEqual(await selection(), { anchor: 0, head: 3 });
  await page.keyboard.press('F3');
  assert.deepEqual(await selection(), { anchor: 8, head: 11 });
  await page.keyboard.press('Shift+F3');
  assert.deepEqual(await selection(), { anchor: 0, head: 3 });

  await page.evaluate(() => window.editorFixture.addAppBinding(window.h.view, 'Mod-g', window.appCalls));
  await page.keyboard.press('Control+g');
  assert.deepEqual(await page.evaluate(() => window.appCalls), ['Mod-g']);
  assert.deepEqual(await selection(), { anchor: 0, head: 3 });
});

test('a read-only editor refuses typing and every editing key', async (t) => {
  const { page } = await freshPage(t);
  await page.evaluate(() => {
    const h = window.editorFixture.mount({ readOnly: true });
    window.h = h;
    h.setText('first line\nsecond line\n');
    h.view.dispatch({ selection: { anchor: 3 } });
  });
  await page.click('.cm-content');
  await page.keyboard.type('typed');
  for (const key of [
    'Enter',
    'Backspace',
    'Delete',
    'Tab',
    'Control+Shift+K',
    'Alt+ArrowDown',
    'Shift+Alt+ArrowDown',
    'Control+/',
    'Control+x',
    'Control+z',
    'Control+Shift+z',
    'Control+]',
  ]) {
    await page.keyboard.press(key);
  }
  await page.evaluate(() => window.h.view.dispatch({ selection: { anchor: 0, head: 5 } }));
  await page.keyboard.press('Delete');
  const result = await page.evaluate(() => ({
    text: window.h.getText(),
    updates: window.h.updates.length,
    editable: window.h.view.contentDOM.getAttribute('contenteditable'),
  }));
  assert.deepEqual(result, { text: 'first line\nsecond line\n', updates: 1, editable: 'false' });
});

test('themes: one transaction repaints the editor and the highlight colours', async (t) => {
  const { page, errors } = await freshPage(t);
  const result = await page.evaluate(async () => {
    const fx = window.editorFixture;
    const h = fx.mount({ languageId: 'python', theme: 'night' });
    h.setText('def f():\n    return "s"  # note\n');
    await h.setLanguage('python');
    await fx.nextFrame();
    const paint = () => ({
      background: getComputedStyle(h.view.dom).backgroundColor,
      text: getComputedStyle(h.view.dom).color,
      gutter: getComputedStyle(h.view.dom.querySelector('.cm-gutters')).backgroundColor,
      keyword: fx.tokenColor(h.view, 'def'),
      string: fx.tokenColor(h.view, '"s"'),
      comment: fx.tokenColor(h.view, '# note'),
    });
    const night = paint();
    const updates = fx.countUpdates(h.view);
    h.setTheme('ink');
    await fx.nextFrame();
    const ink = paint();
    const inkUpdates = updates.count;
    h.setTheme('system');
    await fx.nextFrame();
    return { night, ink, inkUpdates, fallback: paint() };
  });
  assert.deepEqual(result.night, {
    background: rgb('#15171C'),
    text: rgb('#E7E9EC'),
    gutter: rgb('#191C22'),
    keyword: rgb('#C792EA'),
    string: rgb('#9ECE6A'),
    comment: rgb('#868FA1'),
  });
  assert.deepEqual(result.ink, {
    background: rgb('#F5EFE4'),
    text: rgb('#2A241C'),
    gutter: rgb('#EDE3D2'),
    keyword: rgb('#762A56'),
    string: rgb('#2C5D37'),
    comment: rgb('#6A5D4E'),
  });
  assert.equal(result.inkUpdates, 1);
  // Anything but ink is night.
  assert.deepEqual(result.fallback, result.night);
  assert.deepEqual(errors, []);
});
