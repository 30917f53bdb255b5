// Reading Markdown in the real editor: the rendered article with its
// pictures and math, the read view's life across modes and tabs, the scroll
// hand-over, hostile documents, the host's picture route and PDF export.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import {
  chmod,
  chown,
  copyFile,
  lchown,
  lstat,
  mkdir,
  readdir,
  readFile,
  stat,
  symlink,
  writeFile,
} from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  launch,
  makeSandbox,
  sleep,
  waitFor,
  attachDesktop,
  recordToasts,
  toasts,
  typeInEditor,
  runPaletteCommand,
  waitToast,
} from './support/app.mjs';

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures/read');

async function start(files) {
  const sandbox = await makeSandbox('tolvane-read');
  for (const name of ['article.md', 'hostile.md', 'chart 1.png'])
    await copyFile(path.join(fixtures, name), path.join(sandbox.files, name));
  for (const [name, text] of Object.entries(files ?? {})) await writeFile(path.join(sandbox.files, name), text);
  return sandbox;
}

async function story(name, { files, open }, body) {
  test(name, async () => {
    const sandbox = await start(files);
    const app = await launch({ sandbox, args: open.map((f) => path.join(sandbox.files, f)) });
    try {
      await recordToasts(app);
      const desktop = await attachDesktop(app);
      await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden]) .cm-content')`), {
        what: 'an editor',
      });
      await body({ app, desktop, file: (f) => path.join(sandbox.files, f) });
    } finally {
      await app.close();
      await sandbox.remove();
    }
  });
}

const mode = (app) => app.exec(`return document.querySelector('.ne-mode-seg[aria-pressed="true"]')?.dataset.mode`);
const articleText = (app) =>
  app.exec(`return document.querySelector('.ne-read-scroller:not([hidden]) .ne-article')?.textContent ?? null`);
const waitArticle = (app, part) =>
  waitFor(async () => (await articleText(app))?.includes(part), { what: `the article showing "${part}"` });
const clickTab = (app, name) =>
  app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === arguments[0]).click()`, name);

/** The editor's view (the page keeps it on its content element). */
const EDITOR = `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden])'));`;
const editorTopLine = (app) =>
  app.exec(`${EDITOR}
    const top = view.scrollDOM.getBoundingClientRect().top - view.documentTop;
    return view.state.doc.lineAt(view.lineBlockAtHeight(Math.max(0, top + 1)).from).number;`);

story(
  'a Markdown file reads as a finished article, mounted once for unchanged text',
  { open: ['article.md'] },
  async ({ app, desktop }) => {
    await desktop.key('ctrl+3');
    await waitArticle(app, 'Quarterly notes');
    // The picture next to the file really loads, through the host's route.
    const picture = await waitFor(
      () =>
        app.exec(`const img = document.querySelector('.ne-article img');
    return img && img.complete && img.naturalWidth ? { src: img.getAttribute('src'), width: img.naturalWidth } : null;`),
      { what: 'the picture' },
    );
    assert.equal(picture.width, 120);
    assert.match(picture.src, /^tolvane:\/\/app\/local-image\/.*\/chart%201\.png$/);
    const shape = await app.exec(`const a = document.querySelector('.ne-article'); return {
    katexLinks: document.querySelectorAll('link[data-ne-katex]').length,
    katexSheet: [...document.styleSheets].some((s) => s.href?.endsWith('katex/katex.css') && s.cssRules.length > 0),
    formulas: a.querySelectorAll('.katex').length,
    wrappedTable: !!a.querySelector('.ne-table-scroll > table[data-line]'),
    tasks: [...a.querySelectorAll('.task-list-item-checkbox')].map((c) => c.checked),
    footnotes: a.querySelectorAll('.footnotes-list li').length,
    code: a.querySelector('pre > code.language-js')?.textContent };`);
    assert.deepEqual(shape, {
      katexLinks: 1,
      katexSheet: true,
      formulas: 2,
      wrappedTable: true,
      tasks: [true, false],
      footnotes: 1,
      code: 'const answer = 42;\n',
    });

    // Source and back without an edit: the same view, not a new render.
    await app.exec(`window.__firstView = document.querySelector('.ne-read')`);
    await desktop.key('ctrl+1');
    await waitFor(async () => (await mode(app)) === 'source', { what: 'Source' });
    await desktop.key('ctrl+3');
    await waitFor(async () => (await mode(app)) === 'read', { what: 'Read' });
    assert.equal(
      await app.exec(
        `return document.querySelectorAll('.ne-read').length === 1 && document.querySelector('.ne-read') === window.__firstView`,
      ),
      true,
    );

    // An edit in Source shows in the next Read.
    await desktop.key('ctrl+1');
    await waitFor(async () => (await mode(app)) === 'source', { what: 'Source' });
    await desktop.key('ctrl+End');
    await typeInEditor(app, '\n\nFreshly typed line.');
    await desktop.key('ctrl+3');
    await waitArticle(app, 'Freshly typed line.');
    assert.equal(
      await app.exec(
        `return document.querySelectorAll('.ne-read').length === 1 && document.querySelector('.ne-read') !== window.__firstView`,
      ),
      true,
    );

    // Ctrl+Shift+F is not Find; Ctrl+F leaves Read for the editor's search.
    await desktop.key('ctrl+shift+f');
    await sleep(300);
    assert.equal(await mode(app), 'read');
    await desktop.key('ctrl+f');
    await waitFor(async () => (await mode(app)) === 'source', { what: 'Source after Ctrl+F' });
    await waitFor(
      () =>
        app.exec(`const panel = document.querySelector('.cm-editor:not([hidden]) .cm-search');
    return !!panel && panel.contains(document.activeElement);`),
      { what: 'the search field focused' },
    );
  },
);

story(
  'the scroll position follows between editor and article, both ways',
  {
    files: {
      'long.md': Array.from({ length: 80 }, (_, i) => `## Part ${i}\n\nText of part ${i}, one line.\n`).join('\n'),
    },
    open: ['long.md'],
  },
  async ({ app, desktop }) => {
    await desktop.key('ctrl+1');
    await waitFor(async () => (await mode(app)) === 'source', { what: 'Source' });
    // Part 30's heading is on line 121; the wheel brings it to the top.
    await app.exec(`${EDITOR} view.scrollDOM.scrollTop = view.lineBlockAt(view.state.doc.line(121).from).top;`);
    await waitFor(async () => (await editorTopLine(app)) === 121, { what: 'the editor at line 121' });
    await desktop.key('ctrl+3');
    await waitArticle(app, 'Part 79');
    const topBlock = () =>
      app.exec(`const s = document.querySelector('.ne-read-scroller');
    const top = s.getBoundingClientRect().top;
    const marked = [...s.querySelectorAll('[data-line]')];
    marked.sort((a, b) => Math.abs(a.getBoundingClientRect().top - top) - Math.abs(b.getBoundingClientRect().top - top));
    return marked[0].textContent + '@' + marked[0].dataset.line;`);
    assert.equal(await topBlock(), 'Part 30@121');

    // Back: the article is scrolled to Part 55 and the editor follows.
    await app.exec(
      `[...document.querySelectorAll('.ne-article h2')].find((h) => h.textContent === 'Part 55').scrollIntoView({ block: 'start' })`,
    );
    assert.equal(await topBlock(), 'Part 55@221');
    await desktop.key('ctrl+1');
    let last;
    await waitFor(async () => (last = await editorTopLine(app)) === 221, { what: 'the editor at line 221' }).catch(
      (e) => {
        throw new Error(`${e.message}; it shows line ${last}`);
      },
    );
  },
);

story(
  'a tab switch during a render leaves no view of the first document',
  {
    files: {
      'big.md':
        `# Big document\n\n` +
        Array.from(
          { length: 20000 },
          (_, i) => `Paragraph ${i} with *some* words and a [link](https://example.com/${i}).\n`,
        ).join('\n'),
      'small.md': '# Small document\n\nJust this.\n',
    },
    open: ['big.md', 'small.md'],
  },
  async ({ app, desktop }) => {
    await clickTab(app, 'big.md');
    await desktop.key('ctrl+3');
    await clickTab(app, 'small.md');
    await waitArticle(app, 'Small document');
    // Give the abandoned render time to end; it must not mount.
    await sleep(3000);
    assert.deepEqual(
      await app.exec(
        `return [...document.querySelectorAll('.ne-read')].map((r) => r.querySelector('h1')?.textContent)`,
      ),
      ['Small document'],
    );
    await clickTab(app, 'big.md');
    await waitArticle(app, 'Big document');
    // A long article builds its far end when the reader goes there: End in
    // the article, again while the built chunks grow past their guesses.
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec(`return document.activeElement?.classList.contains('ne-read-scroller')`), {
      what: 'the article focused',
    });
    await waitFor(
      async () => {
        await desktop.key('End');
        return (await articleText(app))?.includes('Paragraph 19999');
      },
      { timeout: 30000, interval: 500, what: "the article's end" },
    );
  },
);

story(
  'hostile Markdown runs nothing and no link leaves the page',
  { open: ['hostile.md'] },
  async ({ app, desktop }) => {
    const start = await app.exec('return location.href');
    await desktop.key('ctrl+3');
    await waitArticle(app, 'Hostile');
    await sleep(500);
    const links = await app.exec(
      `return [...document.querySelectorAll('.ne-article a')].map((a) => a.getAttribute('href'))`,
    );
    assert.ok(links.length >= 5, `links: ${links}`);
    for (const href of links) assert.doesNotMatch(String(href), /^\s*(javascript|vbscript|data):/i);
    assert.equal(
      await app.exec(
        `return document.querySelectorAll('.ne-article script, .ne-article iframe, .ne-article [onerror], .ne-article [onclick], .ne-article [onmouseover]').length`,
      ),
      0,
    );
    // Every link clicked as a user would: nothing runs, the page stays.
    const count = await app.exec(`return document.querySelectorAll('.ne-article a').length`);
    const { By } = await import('selenium-webdriver');
    for (let i = 0; i < count; i++) {
      const link = (await app.driver.findElements(By.css('.ne-article a')))[i];
      await app.exec('arguments[0].scrollIntoView({ block: "center" })', link);
      await link.click();
      await sleep(100);
    }
    assert.equal(await app.exec('return location.href'), start);
    assert.equal(await app.exec('return window.__pwned ?? null'), null);
    assert.equal(await app.exec(`return document.documentElement.dataset.ready`), 'true');
    assert.equal(await mode(app), 'read');
  },
);

story(
  'the picture route serves readable image files and nothing else',
  {
    files: { 'fake.png': 'not a picture', 'notes.txt': 'secret', 'real.txt': '' },
    open: ['article.md'],
  },
  async ({ app, file }) => {
    await copyFile(file('chart 1.png'), file('picture.txt'));
    await mkdir(file('folder.png'));
    await symlink(file('notes.txt'), file('link.png'));
    await symlink(file('chart 1.png'), file('good-link.png'));
    execFileSync('mkfifo', [file('pipe.png')]);
    const url = (p) => 'tolvane://app/local-image' + p.split('/').map(encodeURIComponent).join('/');
    const cases = {
      [url(file('chart 1.png'))]: 200,
      [url(file('good-link.png'))]: 200,
      [url(file('fake.png'))]: 404,
      [url(file('picture.txt'))]: 404,
      [url(file('folder.png'))]: 404,
      [url(file('link.png'))]: 404,
      [url(file('pipe.png'))]: 404,
      [url(file('missing.png'))]: 404,
      [url('/etc/passwd')]: 404,
      [url(file('chart 1.png')).replace('chart%201.png', 'x%00.png')]: 404,
      'tolvane://app/local-image/../../etc/passwd': 404,
    };
    const got = await app.driver.executeAsyncScript(
      `const [urls, done] = arguments;
    Promise.all(urls.map((u) => fetch(u).then((r) => r.status, () => 'failed'))).then(done);`,
      Object.keys(cases),
    );
    assert.deepEqual(Object.fromEntries(Object.keys(cases).map((u, i) => [u, got[i]])), cases);
  },
);

/** Export as PDF from the ⋯ menu, answering the save dialog with `target`. */
async function exportPdf(app, desktop, target) {
  await app.exec(`document.querySelector('.ne-overflow').click()`);
  await app.exec(
    `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
  );
  const dialog = await desktop.dialog('^Export|^Save');
  assert.equal(await app.exec(`return document.querySelector('.ne-menu').hidden`), true);
  await desktop.typeAndConfirm(dialog, target);
}

const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-']).toString();
const pdfPages = (file) =>
  Number(
    execFileSync('pdfinfo', [file])
      .toString()
      .match(/Pages:\s+(\d+)/)[1],
  );

story(
  'Export as PDF writes the rendered article, paginated, and the window goes back to Source',
  {
    files: {
      'report.md':
        (await readFile(path.join(fixtures, 'article.md'), 'utf8')) +
        Array.from(
          { length: 60 },
          (_, i) => `\n## Section ${i}\n\nA paragraph of section ${i} that takes up a line or two on the page.\n`,
        ).join(''),
    },
    open: ['report.md'],
  },
  async ({ app, desktop, file }) => {
    // An older PDF of the same name is replaced whole.
    await writeFile(file('out.pdf'), 'an older export, soon replaced');
    await desktop.key('ctrl+1');
    await exportPdf(app, desktop, file('out'));
    await waitToast(app, 'Exported out.pdf');
    const text = pdfText(file('out.pdf'));
    for (const part of [
      'Quarterly notes',
      'alpha',
      'second',
      'ship the reader',
      'Footnote text here.',
      'const answer = 42;',
      'Section 59',
    ]) {
      assert.ok(text.includes(part), `the PDF lacks ${part}`);
    }
    assert.ok(!text.includes('$$'), 'the formula is typeset, not source');
    assert.ok(pdfPages(file('out.pdf')) > 1);
    await waitFor(async () => (await mode(app)) === 'source', { what: 'Source again after the export' });
    assert.equal(await app.exec(`return document.documentElement.dataset.printing ?? null`), null);
    const { readdir } = await import('node:fs/promises');
    assert.deepEqual(
      (await readdir(path.dirname(file('out.pdf')))).filter((n) => n.includes('out')),
      ['out.pdf'],
    );
  },
);

story(
  'a code document prints its listing',
  {
    files: { 'tool.py': 'def greet(name):\n    return f"hello {name}"  # the listing\n' },
    open: ['tool.py'],
  },
  async ({ app, desktop, file }) => {
    await exportPdf(app, desktop, file('tool.pdf'));
    await waitToast(app, 'Exported tool.pdf');
    const text = pdfText(file('tool.pdf'));
    assert.ok(text.includes('def greet(name):'), text);
    assert.ok(text.includes('# the listing'), text);
    assert.equal(await mode(app), 'source');
  },
);

test('Export as PDF treats its target as a save does: a locked file is refused, a link is written through', async () => {
  const sandbox = await start({ 'notes.md': '# Notes\n\nExported through a link.\n' });
  // As an ordinary user: root may write any file.
  const app = await launch({ sandbox, args: [path.join(sandbox.files, 'notes.md')], unprivilegedUser: true });
  const file = (f) => path.join(sandbox.files, f);
  try {
    await recordToasts(app);
    const desktop = await attachDesktop(app);
    await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden]) .cm-content')`), {
      what: 'an editor',
    });
    await writeFile(file('locked.pdf'), 'an export the user may not write');
    await chown(file('locked.pdf'), 65534, 65534);
    await chmod(file('locked.pdf'), 0o444);
    await exportPdf(app, desktop, file('locked'));
    await waitToast(app, /Permission denied/);
    assert.equal(await readFile(file('locked.pdf'), 'utf8'), 'an export the user may not write');
    assert.equal((await stat(file('locked.pdf'))).mode & 0o777, 0o444);

    await mkdir(file('real'));
    await writeFile(file('real/out.pdf'), 'an older export');
    await symlink('real/out.pdf', file('out.pdf'));
    await chown(file('real'), 65534, 65534);
    await lchown(file('out.pdf'), 65534, 65534);
    await chown(file('real/out.pdf'), 65534, 65534);
    await exportPdf(app, desktop, file('out'));
    await waitToast(app, 'Exported out.pdf');
    assert.ok((await lstat(file('out.pdf'))).isSymbolicLink(), 'the link stays a link');
    assert.ok(pdfText(file('real/out.pdf')).includes('Exported through a link.'));
    assert.deepEqual((await readdir(file('real'))).sort(), ['out.pdf']);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

story(
  'Copy as HTML puts the styled article on the system clipboard',
  { open: ['article.md'] },
  async ({ app, desktop }) => {
    await runPaletteCommand(app, desktop, 'Copy as HTML');
    await waitToast(app, 'Article HTML copied');
    const html = execFileSync('xclip', ['-o', '-selection', 'clipboard']).toString();
    assert.ok(
      html.startsWith(
        `<article style="font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Helvetica,Arial,sans-serif;line-height:1.65;`,
      ),
      html.slice(0, 120),
    );
    assert.ok(html.endsWith('</article>'));
    assert.ok(html.includes('<div class="ne-table-scroll"><table>'));
    // Math typeset, its MathML carrying the formula's source.
    assert.ok(html.includes('<annotation encoding="application/x-tex">e^{i\\pi}+1=0</annotation>'), 'math typeset');
    assert.ok(!html.includes('$e^{i\\pi}+1=0$'));
    assert.ok(!html.includes('data-line'));
  },
);

// A long document: Copy as HTML and Export as PDF build it between frames,
// show how far they are, and stop on Escape without a copy or a file.
const longMarkdown = Array.from(
  { length: 24000 },
  (_, i) =>
    `## Section ${i}\n\nSome *markdown* text with \`code\` and a [link](https://example.org/${i}).\n\n` +
    `- an item\n- [x] a done task\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n> A quoted remark.\n\n`,
).join('');
// Long, but under the size above which a PDF export is refused at once.
const exportableLong = longMarkdown.slice(0, longMarkdown.indexOf('## Section 10000\n'));
const copyHtmlOfLong = async ({ desktop, app }) => {
  // xclip stays behind to hold the selection: it must not hold our pipes.
  execFileSync('xclip', ['-selection', 'clipboard'], { input: 'before', stdio: ['pipe', 'ignore', 'ignore'] });
  await runPaletteCommand(app, desktop, 'Copy as HTML');
};

// The copy of a long document is tens of times larger than any one message
// to the host: it arrives whole, every section once and in order.
story(
  'Copy as HTML of a long document reaches the clipboard whole',
  { files: { 'long.md': longMarkdown }, open: ['long.md'] },
  async ({ app, desktop }) => {
    await copyHtmlOfLong({ app, desktop });
    await waitFor(async () => (await toasts(app)).includes('Article HTML copied'), {
      what: 'the copy',
      timeout: 240000,
      interval: 250,
    });
    const html = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { maxBuffer: 1 << 30 }).toString();
    assert.ok(html.startsWith('<article style="font-family:'), html.slice(0, 80));
    assert.ok(
      html.endsWith('</table></div>\n<blockquote>\n<p>A quoted remark.</p>\n</blockquote>\n</article>'),
      html.slice(-120),
    );
    const sections = [...html.matchAll(/<h2>Section (\d+)<\/h2>/g)].map((m) => Number(m[1]));
    assert.equal(sections.length, 24000);
    assert.ok(
      sections.every((n, i) => n === i),
      'every section once, in order',
    );
  },
);

// Print of a long document: the host's print dialog comes once the whole
// article is in the page, in its print layout, and closing it gives the
// window its usual layout back.
story(
  'Print of a long document opens the print dialog on the whole article, and closing it restores the layout',
  { files: { 'long.md': longMarkdown }, open: ['long.md'] },
  async ({ app, desktop }) => {
    await desktop.key('ctrl+p');
    const dialog = await desktop.dialog('^Print', 180000);
    assert.deepEqual(
      await app.exec(`return {
        printing: document.documentElement.dataset.printing ?? null,
        unbuilt: document.querySelectorAll('.ne-read-chunk:not([data-built])').length,
        closedGroups: [...document.querySelectorAll('.ne-read-group')].filter((g) => !g.firstElementChild).length,
        last: document.querySelector('.ne-article').textContent.includes('Section 23999'),
      }`),
      { printing: 'true', unbuilt: 0, closedGroups: 0, last: true },
    );
    await desktop.answer(dialog, 'Escape');
    await waitFor(async () => (await app.exec(`return document.documentElement.dataset.printing ?? null`)) === null, {
      what: 'the print layout to go',
    });
    assert.equal(await mode(app), 'read');
    assert.equal(await app.exec(`return document.querySelector('.ne-busy').hidden`), true);
  },
);

// Escape while the page builds the article (Print goes no further than the
// page: the host's print dialog would only come after it). Each says what
// was cancelled, hands nothing on, and leaves the document as it was: in
// its editor, which takes the next key typed through the X server.
for (const [action, begin, said, nothingMade] of [
  [
    'Copy as HTML',
    copyHtmlOfLong,
    'Copy as HTML cancelled',
    () => assert.equal(execFileSync('xclip', ['-o', '-selection', 'clipboard']).toString(), 'before'),
  ],
  [
    'Export as PDF',
    async ({ desktop, app, file }) => exportPdf(app, desktop, file('long.pdf')),
    'Export of long.pdf cancelled',
    async ({ file }) => {
      await sleep(500);
      assert.equal(existsSync(file('long.pdf')), false);
    },
  ],
  [
    'Print',
    async ({ desktop }) => desktop.key('ctrl+p'),
    'Print cancelled',
    async ({ desktop }) => {
      await sleep(500);
      assert.deepEqual(desktop.dialogs(), [], 'no print dialog');
    },
  ],
]) {
  story(
    `${action} of a long document shows its progress, and Escape cancels it`,
    { files: { 'long.md': action === 'Export as PDF' ? exportableLong : longMarkdown }, open: ['long.md'] },
    async ({ app, desktop, file }) => {
      const before = await mode(app);
      await begin({ app, desktop, file });
      await waitFor(
        () =>
          app.exec(`const b = document.querySelector('.ne-busy'); return !b.hidden && /\\d+%/.test(b.textContent);`),
        { what: 'the share done in the busy mark', timeout: 120000, interval: 50 },
      );
      await desktop.key('Escape');
      await waitToast(app, said);
      assert.equal(await app.exec(`return document.querySelector('.ne-busy').hidden`), true);
      await nothingMade({ desktop, file });
      assert.equal(await mode(app), before);
      assert.equal(await app.exec(`return document.documentElement.dataset.printing ?? null`), null);
      await desktop.key('ctrl+End', 'Z');
      await waitFor(async () => (await app.exec(`${EDITOR} return view.state.doc.toString()`)).endsWith('\nZ'), {
        what: 'the key typed into the editor',
      });
      // Nothing more is said after it (no copy, no export, no failure).
      const all = await toasts(app);
      assert.deepEqual(all.slice(all.indexOf(said)), [said]);
    },
  );
}
