// Exports of a Markdown document in the real editor, chosen in File ▸ Export
// with real keys and written through the native save dialog: Word,
// OpenDocument, EPUB and LaTeX through pandoc, read back with pandoc and
// unzip; the standalone HTML opened offline in Chromium; a diagram drawn in
// Read and in the PDF; Copy as HTML read back from the X clipboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { artifacts, sleep, startApp, stopApp, story, waitFor, waitToast, xdotool } from './support/app.mjs';
import { chromiumPath } from './support/chromium.mjs';
import { chromiumArgs } from './support/web.mjs';

// A picture of 8 × 8 red pixels.
const picture = () => execFileSync('convert', ['-size', '8x8', 'xc:#ff0000', 'png:-']);

const NOTES = [
  '---',
  'title: Field Notes',
  'author: Ann Author',
  '---',
  '',
  '# Observations',
  '',
  'Energy is $E = mc^2$ and a thin space $a\\,b$ here.[^1]',
  '',
  '| Name | Value |',
  '|------|-------|',
  '| alpha | 42 |',
  '',
  '![A red square](pic.png)',
  '',
  '```mermaid',
  'graph TD',
  '  Start[Begin here] --> Finish["<img src=x onerror=window.__ran=1>All done"]',
  '```',
  '',
  '```mermaid',
  'graph TD',
  '  A -->',
  '```',
  '',
  '[^1]: A footnote text.',
  '',
].join('\n');

const notesFiles = () => ({
  name: 'tolvane-md-export',
  files: { 'notes.md': NOTES, 'pic.png': picture() },
  args: ['notes.md'],
});

// File ▸ Export's items, in order.
const ITEMS = ['pdf', 'html', 'docx', 'odt', 'epub', 'latex', 'pandoc-html'];

/** File ▸ Export ▸ `item` from the keyboard (Export is third from File's end); the save dialog answered with `target`. */
async function exportFromMenu(desktop, item, target, { replace = false } = {}) {
  desktop.focusMain();
  xdotool('key', 'F10');
  await sleep(400);
  for (const key of ['Up', 'Up', 'Up', 'Right', ...Array(ITEMS.indexOf(item)).fill('Down'), 'Return']) {
    xdotool('key', key);
    await sleep(120);
  }
  const dialog = await desktop.dialog('^Save');
  if (!replace) return desktop.typeAndConfirm(dialog, target);
  // The dialog asks before a file there is replaced: Replace.
  xdotool('windowfocus', '--sync', dialog);
  xdotool('key', 'ctrl+a');
  xdotool('type', '--delay', '20', target);
  xdotool('key', 'Return');
  await sleep(1000);
  xdotool('key', 'alt+r');
  await desktop.gone(dialog);
}

const run = (command, ...args) => execFileSync(command, args, { maxBuffer: 1 << 26 }).toString();

story(
  'each pandoc format is written through File ▸ Export and carries the text',
  notesFiles,
  async ({ app, desktop, file }) => {
    const back = (target, from) => run('pandoc', '-s', '-f', from, '-t', 'markdown', target);
    const formats = [
      { item: 'docx', name: 'notes.docx', from: 'docx', zipped: /word\/media\/.+\.png/ },
      // pandoc reads ODT's formulas not back: they are looked at as the MathML they are stored as.
      { item: 'odt', name: 'notes.odt', from: 'odt', zipped: /Pictures\/.+\.png/, formulas: 'Formula-*/content.xml' },
      { item: 'epub', name: 'notes.epub', zipped: /media\/.+\.png/ },
      { item: 'latex', name: 'notes.tex', from: 'latex' },
      // One file: the picture inside it, the math as MathML.
      { item: 'pandoc-html', name: 'pandoc.html', from: 'html', embedded: true },
    ];
    for (const format of formats) {
      await exportFromMenu(desktop, format.item, file(format.name));
      await waitToast(app, `Exported ${format.name}`);
      const target = file(format.name);
      if (format.zipped) assert.match(run('unzip', '-l', target), format.zipped, `${format.name} holds the picture`);
      // Read back as Markdown where pandoc reads the format; EPUB's chapters are XHTML.
      const text = format.from ? back(target, format.from) : run('unzip', '-p', target, '*.xhtml', '*.opf');
      for (const expected of ['Field Notes', 'Ann Author', 'A footnote text.', 'alpha', '42']) {
        assert.ok(text.includes(expected), `${format.name} has ${expected}:\n${text}`);
      }
      if (format.formulas) {
        assert.match(run('unzip', '-p', target, format.formulas), /<mi>c<\/mi><mn>2<\/mn>/, 'the ODT keeps the math');
      }
      if (format.embedded) {
        assert.ok(
          (await readFile(target, 'utf8')).includes('src="data:image/png;base64,'),
          'the picture is inside the page',
        );
        assert.match(text, /\$E = mc\^\{?2\}?\$/);
        assert.match(text, /A footnote text/);
      } else if (format.from) {
        if (!format.formulas) assert.match(text, /\$E = mc\^\{?2\}?\$/, `${format.name} keeps the math`);
        assert.match(text, /\[\^1\]/, `${format.name} keeps the footnote`);
        assert.match(text, /!\[.*\]\(.*\.png/, `${format.name} keeps the picture`);
      } else {
        assert.match(text, /<math/, 'the EPUB has its math as MathML');
      }
    }
    const latex = await readFile(file('notes.tex'), 'utf8');
    assert.match(latex, /\\title\{Field Notes\}/);
    assert.match(latex, /\\footnote\{A\s+footnote text\.\}/);
    assert.match(latex, /\\includegraphics.*pic\.png/);
  },
);

test('without pandoc on the PATH an export names the package, and writes nothing', async () => {
  // Only what the test's driver needs; the editor finds no pandoc.
  const bin = await mkdtemp(path.join(tmpdir(), 'tolvane-nopandoc-'));
  await symlink('/usr/bin/WebKitWebDriver', path.join(bin, 'WebKitWebDriver'));
  const ctx = await startApp({ ...notesFiles(), env: { PATH: bin } });
  try {
    const { app, desktop, file } = ctx;
    await exportFromMenu(desktop, 'docx', file('notes.docx'));
    await waitToast(app, /^pandoc is not installed: install the package pandoc/);
    assert.throws(() => execFileSync('test', ['-e', file('notes.docx')]));
  } finally {
    await stopApp(ctx);
    await rm(bin, { recursive: true, force: true });
  }
});

test('a pandoc that quits before reading the text leaves the editor running and says how it ended', async () => {
  // A stand-in pandoc on the PATH that reads nothing: a long text then
  // meets a closed pipe.
  const bin = await mkdtemp(path.join(tmpdir(), 'tolvane-quitting-pandoc-'));
  await symlink('/usr/bin/WebKitWebDriver', path.join(bin, 'WebKitWebDriver'));
  await writeFile(path.join(bin, 'pandoc'), '#!/bin/sh\necho "pandoc: out of luck" >&2\nexit 3\n', { mode: 0o755 });
  const long = `# Long\n\n${'A line of text that goes on. '.repeat(40)}\n\n`.repeat(8000);
  const ctx = await startApp({
    name: 'tolvane-md-export-quit',
    files: { 'long.md': long },
    env: { PATH: `${bin}:/usr/bin:/bin` },
  });
  try {
    const { app, desktop, file } = ctx;
    await exportFromMenu(desktop, 'docx', file('long.docx'));
    await waitToast(app, 'pandoc failed (exit status 3)');
    assert.ok(desktop.running());
    assert.throws(() => execFileSync('test', ['-e', file('long.docx')]));
  } finally {
    await stopApp(ctx);
    await rm(bin, { recursive: true, force: true });
  }
});

story(
  'a pandoc failure shows pandoc’s own text, and the file already there stays',
  {
    name: 'tolvane-md-export-fail',
    files: { 'bad.md': '---\ntitle: [unclosed\n---\n\nText\n', 'bad.docx': 'before' },
    args: ['bad.md'],
  },
  async ({ app, desktop, file }) => {
    await exportFromMenu(desktop, 'docx', file('bad.docx'), { replace: true });
    await waitToast(app, /^pandoc failed: YAML parse exception at line 2/);
    assert.equal(await readFile(file('bad.docx'), 'utf8'), 'before');
  },
);

story(
  'a diagram is drawn in Read and in the PDF; one that fails shows its source; its labels never run',
  notesFiles,
  async ({ app, desktop, file }) => {
    await desktop.key('ctrl+3');
    const drawn = await waitFor(
      () =>
        app.exec(`const svg = document.querySelector('.ne-article .ne-diagram svg');
          const failed = document.querySelector('.ne-article .ne-diagram-error');
          return svg && failed ? { label: svg.textContent, failed: failed.textContent, images: svg.querySelectorAll('img, foreignObject').length } : null;`),
      { what: 'the diagrams drawn', timeout: 20000 },
    );
    assert.match(drawn.label, /Begin here/);
    assert.match(drawn.label, /All\s*done/);
    assert.equal(drawn.images, 0);
    assert.match(drawn.failed, /could not be drawn/);
    assert.match(drawn.failed, /A -->/);
    assert.equal(await app.exec('return window.__ran ?? null'), null);
    execFileSync('import', ['-window', 'root', path.join(artifacts, 'diagram-read.png')]);

    await exportFromMenu(desktop, 'pdf', file('notes.pdf'));
    await waitToast(app, 'Exported notes.pdf');
    assert.match(run('pdftotext', file('notes.pdf'), '-'), /Begin here/);
    execFileSync('pdftoppm', [
      '-png',
      '-r',
      '50',
      '-f',
      '1',
      '-l',
      '1',
      file('notes.pdf'),
      path.join(artifacts, 'diagram-pdf'),
    ]);
  },
);

story(
  'Copy as HTML offers the article as text/html and its source as plain text',
  notesFiles,
  async ({ app, desktop }) => {
    await desktop.key('ctrl+shift+c');
    await waitToast(app, 'Article HTML copied');
    const targets = run('xclip', '-selection', 'clipboard', '-o', '-t', 'TARGETS');
    assert.match(targets, /text\/html/);
    assert.match(targets, /UTF8_STRING/);
    const html = run('xclip', '-selection', 'clipboard', '-o', '-t', 'text/html');
    // Math typeset, with MathML beside KaTeX's HTML, its source kept whole.
    assert.match(html, /<math[^>]*>/);
    assert.match(html, /class="katex-html"/);
    assert.ok(html.includes('<annotation encoding="application/x-tex">a\\,b</annotation>'), html);
    assert.ok(!html.includes('$E = mc^2$'));
    assert.equal(run('xclip', '-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'), html);
  },
);

story(
  'the standalone HTML shows math and a diagram offline in a browser',
  notesFiles,
  async ({ app, desktop, file }) => {
    await exportFromMenu(desktop, 'html', file('notes.html'));
    await waitToast(app, 'Exported notes.html', { timeout: 30000 });
    const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
    try {
      const page = await browser.newPage();
      const fetched = [];
      // Offline: anything but the file itself and what it holds is refused.
      await page.route('**/*', (route) => {
        const url = route.request().url();
        if (url.startsWith('file:') || url.startsWith('data:')) return route.continue();
        fetched.push(url);
        return route.abort();
      });
      await page.goto(`file://${file('notes.html')}`);
      await page.evaluate(() => document.fonts.ready);
      const seen = await page.evaluate(() => ({
        title: document.title,
        math: !!document.querySelector('.katex .katex-html'),
        katexFont: getComputedStyle(document.querySelector('.katex')).fontFamily,
        katexLoaded: document.fonts.check('20px KaTeX_Main'),
        diagram: document.querySelector('.ne-diagram svg')?.textContent ?? '',
        picture: document.querySelector('img')?.naturalWidth ?? 0,
        note: document.querySelector('.footnotes')?.textContent ?? '',
        table: document.querySelector('table td')?.textContent ?? '',
      }));
      assert.equal(seen.title, 'Field Notes');
      assert.ok(seen.math);
      assert.match(seen.katexFont, /KaTeX_Main/);
      assert.ok(seen.katexLoaded, 'the KaTeX font comes from inside the file');
      assert.match(seen.diagram, /Begin here/);
      assert.equal(seen.picture, 8);
      assert.match(seen.note, /A footnote text/);
      assert.equal(seen.table, 'alpha');
      assert.deepEqual(fetched, []);
      await page.screenshot({ path: path.join(artifacts, 'standalone-html.png'), fullPage: true });
    } finally {
      await browser.close();
    }
  },
);
