// PDF export in the real editor, through the ⋯ menu and the native save
// dialog: on a desktop in another language, with a page that does not
// answer in time, and the mark that shows the export under way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { access } from 'node:fs/promises';
import { startApp, stopApp, story, waitFor, waitToast } from './support/app.mjs';

const exists = (file) =>
  access(file).then(
    () => true,
    () => false,
  );

/** Export as PDF from the ⋯ menu, answering the save dialog with `target`. */
async function exportPdf(app, desktop, target) {
  await app.exec(`document.querySelector('.ne-overflow').click()`);
  await app.exec(
    `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
  );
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
    assert.equal(said, 'Exported bericht.pdf');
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
