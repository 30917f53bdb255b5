// PDF export in the real editor, through the ⋯ menu and the native save
// dialog: on a desktop in another language, with a page that does not
// answer in time, and the mark that shows the export under way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { access } from 'node:fs/promises';
import path from 'node:path';
import { root, startApp, stopApp, story, waitFor, waitToast } from './support/app.mjs';

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

/** Export as PDF from the ⋯ menu, answering the save dialog with `target`. */
async function exportPdf(app, desktop, target) {
  await app.exec(`document.querySelector('.ne-overflow').click()`);
  await app.exec(`document.querySelector('.ne-menu-item[data-command="file.exportPdf"]').click()`);
  await desktop.typeAndConfirm(await desktop.dialog('^(Save|Export)'), target);
}

const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-']).toString();

/** Whether the page shows its print layout (set around a capture) or its usual one. */
const layout = (app) =>
  app.exec(`return {
    printing: document.documentElement.dataset.printing ?? null,
    topBar: document.querySelector('.ne-topbar').offsetHeight > 0,
  }`);

/** The German locale, made once on this machine when it is missing (as root). */
function germanLocale() {
  const have = execFileSync('locale', ['-a']).toString().split('\n');
  if (!have.some((l) => /^de_DE\.utf-?8$/i.test(l)))
    execFileSync('localedef', ['-i', 'de_DE', '-f', 'UTF-8', 'de_DE.UTF-8']);
  // GTK's own translations, which rename its file printer.
  execFileSync('test', ['-f', '/usr/share/locale/de/LC_MESSAGES/gtk30.mo']);
}

test('Export as PDF works on a desktop in German', async () => {
  germanLocale();
  const ctx = await startApp({
    name: 'tolvane-export-de',
    files: { 'bericht.md': '# Bericht\n\nDer erste Absatz.\n' },
    env: { LANG: 'de_DE.UTF-8', LANGUAGE: 'de', LC_ALL: '' },
  });
  try {
    const { app, desktop, file } = ctx;
    await exportPdf(app, desktop, file('bericht.pdf'));
    // Whatever the export ends with (a capture given up waits out its minute).
    const said = await waitFor(async () => (await app.exec('return window.__toasts'))[0], {
      timeout: 90000,
      what: 'the export to end',
    });
    assert.equal(said, 'bericht.pdf exportiert', 'the page speaks German too');
    assert.ok(pdfText(file('bericht.pdf')).includes('Der erste Absatz.'));
  } finally {
    await stopApp(ctx);
  }
});

story(
  'a page that does not answer the export in time gets its usual layout back, and nothing is written',
  { name: 'tolvane-export-stall', files: { 'notes.md': '# Notes\n\nText.\n' } },
  async ({ app, desktop, file }) => {
    // The page's thread stops for 7 s right after it asks for the export,
    // so the host's first step (switching to the print layout) waits past
    // its 5 s. The message is sent before the stop.
    await app.exec(`
      const proto = Object.getPrototypeOf(window.webkit.messageHandlers.tolvane);
      const send = proto.postMessage;
      proto.postMessage = function (message) {
        const sent = send.call(this, message);
        if (String(message).includes('"export_pdf"')) {
          const until = Date.now() + 7000;
          while (Date.now() < until);
        }
        return sent;
      };`);
    await exportPdf(app, desktop, file('notes.pdf'));
    await waitToast(app, 'the web view did not answer in time');
    // The late switch ran once the page was back; it is undone.
    await waitFor(async () => (await layout(app)).printing === null, { what: 'the print layout to go' });
    assert.deepEqual(await layout(app), { printing: null, topBar: true });
    assert.equal(await exists(file('first.pdf')), false);
  },
);

story(
  'an export shows that it is working until it is done',
  {
    name: 'tolvane-export-progress',
    files: {
      'long.md': Array.from({ length: 400 }, (_, i) => `## Part ${i}\n\nA paragraph of part ${i}.\n`).join('\n'),
    },
  },
  async ({ app, desktop, file }) => {
    await app.exec(`
      window.__busy = [];
      const mark = document.querySelector('.ne-busy');
      new MutationObserver(() => {
        if (!mark.hidden) window.__busy.push(mark.textContent);
      }).observe(mark, { attributes: true, childList: true, subtree: true, characterData: true });`);
    await exportPdf(app, desktop, file('long.pdf'));
    await waitToast(app, 'Exported long.pdf');
    assert.ok((await app.exec('return window.__busy')).includes('Exporting long.pdf…'));
    assert.equal(await app.exec(`return document.querySelector('.ne-busy').hidden`), true);
    assert.ok(pdfText(file('long.pdf')).includes('Part 399'));
  },
);

story(
  'a web view that stops answering while it makes the PDF ends the export with a message, and its late PDF is dropped',
  {
    name: 'tolvane-export-capture-stall',
    files: {
      'long.md': Array.from({ length: 200 }, (_, i) => `## Part ${i}\n\nA paragraph of part ${i}.\n`).join('\n'),
    },
  },
  async ({ app, desktop, file }) => {
    // The page's thread stops for 70 s as WebKit starts printing, past the
    // minute the host waits for an answer; WebKit then finishes its PDF.
    await app.exec(`
      window.addEventListener('beforeprint', () => {
        if (window.__stalled) return;
        window.__stalled = true;
        const until = Date.now() + 70000;
        while (Date.now() < until);
      });`);
    await exportPdf(app, desktop, file('first.pdf'));
    // A script sent meanwhile waits with the page, past WebDriver's limit.
    await waitFor(() => app.exec('return window.__toasts[0]').catch(() => null), {
      timeout: 120000,
      what: 'the export to end',
    });
    assert.deepEqual(await app.exec('return window.__toasts'), [
      'the web view stopped answering while it made the PDF',
    ]);
    assert.equal(await app.exec(`return document.querySelector('.ne-busy').hidden`), true);
    await waitFor(async () => (await layout(app)).printing === null, { what: 'the print layout to go' });
    assert.deepEqual(await layout(app), { printing: null, topBar: true });
    // The next export works, and the first one's PDF, finished late, was
    // never written.
    await exportPdf(app, desktop, file('long.pdf'));
    await waitToast(app, 'Exported long.pdf');
    assert.ok(pdfText(file('long.pdf')).includes('Part 199'));
    assert.equal(await exists(file('first.pdf')), false);
  },
);

/** Grey levels of a PDF page's pixels at 50 dpi, row by row. */
function pageRows(pdf, page, scratch) {
  execFileSync('pdftoppm', ['-r', '50', '-gray', '-f', String(page), '-l', String(page), '-singlefile', pdf, scratch]);
  const out = execFileSync('convert', [`${scratch}.pgm`, '-depth', '8', 'txt:-'], { maxBuffer: 64 << 20 }).toString();
  const rows = [];
  for (const m of out.matchAll(/^(\d+),(\d+): \((\d+)/gm)) (rows[Number(m[2])] ??= [])[Number(m[1])] = Number(m[3]);
  return rows;
}

/**
 * Whether a page starts with the cut-off end of a box: its first drawn row a
 * line across much of the page with nothing but white under it.
 */
function startsWithStrayLine(rows) {
  const width = rows[0].length;
  const drawn = (row) => row.some((v) => v < 250);
  const top = rows.findIndex(drawn);
  if (top < 0) return false;
  const across = rows[top].filter((v) => v < 235).length > width * 0.4;
  const under = rows.slice(top + 2, top + 8);
  return across && under.every((row) => !drawn(row));
}

story(
  'a PDF is titled after its first heading, code blocks split by page breaks leave no stray line, and Source comes back after the export',
  {
    name: 'tolvane-export-title',
    files: {
      'notes.md': [
        '# Field *notes*',
        '',
        ...Array.from({ length: 70 }, (_, i) =>
          [
            `Paragraph ${i}, a line of text before a short block of code.`,
            '',
            '```',
            ...Array.from({ length: 2 + (i % 4) }, (_, j) => `let block${i}_${j} = ${j};`),
            '```',
            '',
          ].join('\n'),
        ),
        '```',
        ...Array.from({ length: 90 }, (_, i) => `let line${i} = ${i};`),
        '```',
        '',
      ].join('\n'),
    },
  },
  async ({ app, desktop, file }) => {
    await desktop.key('ctrl+1');
    const mode = () => app.exec(`return document.querySelector('.ne-shell').dataset.mode`);
    await waitFor(async () => (await mode()) === 'source', { what: 'Source' });
    await exportPdf(app, desktop, file('notes.pdf'));
    await waitToast(app, 'Exported notes.pdf');
    const info = execFileSync('pdfinfo', [file('notes.pdf')]).toString();
    assert.match(info, /^Title:\s+Field notes$/m);
    await waitFor(async () => (await mode()) === 'source', { what: 'Source again after the export' });
    assert.match(await app.exec('return document.title'), /notes\.md/);

    const pages = Number(/^Pages:\s+(\d+)$/m.exec(info)[1]);
    assert.ok(pages >= 6, `the blocks run over several pages (${pages})`);
    execFileSync('cp', [file('notes.pdf'), path.join(root, 'tests/artifacts/export-split.pdf')]);
    const stray = [];
    for (let page = 2; page <= pages; page += 1) {
      if (startsWithStrayLine(pageRows(file('notes.pdf'), page, file('page')))) stray.push(page);
    }
    assert.deepEqual(stray, [], 'pages that start with the cut-off end of a code block');
  },
);
