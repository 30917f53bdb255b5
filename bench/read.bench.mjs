// Reading Markdown in the real app: from pressing Read to the article on
// screen for a 1 MB and a 10 MB document (goals: first content within
// 300 ms; no frame gap over 50 ms while the rest builds or on a jump to the
// middle; the web process at most 300 MB larger for Read), split into the
// render and the mount; the page's part of a print, of a PDF export and of
// Copy as HTML of the same document (goal: no frame gap over 100 ms,
// progress shown); and a
// PDF export of a document of about twenty pages. Run under Xvfb with a
// D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/read.bench.mjs
// BENCH_RUNS sets the number of runs per size (median reported).
import { mkdirSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import {
  launch,
  makeSandbox,
  waitFor,
  attachDesktop,
  recordToasts,
  runPaletteCommand,
  toasts,
  sleep,
} from '../tests/e2e/support/app.mjs';

process.env.WEBKIT_DISABLE_COMPOSITING_MODE ??= '1';
process.env.NO_AT_BRIDGE ??= '1';
const runs = Number(process.env.BENCH_RUNS ?? 3);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const ms = (x) => `${x.toFixed(0)} ms`;

// Markdown as people write it: headings, paragraphs, lists, tasks, a table,
// code and the odd formula.
const block = (i) =>
  `## Section ${i}\n\nSome *markdown* text with \`code\`, a [link](https://example.org/${i}) and $x_${i % 10}^2$.\n` +
  'A second line of the same paragraph, to make it a real one.\n\n' +
  `- an item\n- [x] a done task\n- [ ] an open task\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n` +
  '```js\nconst answer = compute(42);\n```\n\n> A quoted remark.\n\n';
function markdown(bytes) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const b = block(i);
    parts.push(b);
    size += b.length;
  }
  return parts.join('');
}

// From the Read key (in the page): to the first task after the frame that
// shows the first content (a long text's opening), and to the whole article
// mounted (its chunks near the screen built).
// Meanwhile the longest wait between two painted frames, until the article
// is mounted.
const probe = `window.__read = null; window.__t0 = 0; let t0 = 0;
  window.__buildGap = 0;
  const watchFrames = (last) => requestAnimationFrame((now) => {
    window.__buildGap = Math.max(window.__buildGap, now - last);
    if (!performance.getEntriesByName('tolvane:read-mount').length) watchFrames(now);
  });
  window.addEventListener('keydown', (e) => { if (e.key === '3' && e.ctrlKey) { window.__t0 = t0 = performance.now(); watchFrames(t0); } }, true);
  new MutationObserver(() => { if (!t0 || !document.querySelector('.ne-read-scroller .ne-article')) return;
    const s = t0; t0 = 0;
    requestAnimationFrame(() => setTimeout(() => { window.__read = performance.now() - s; })); })
    .observe(document.querySelector('.ne-read-scroller'), { childList: true });`;
const lastMeasure = (name) => `return performance.getEntriesByName('${name}').at(-1)?.duration ?? null`;
const mountedAt = `const m = performance.getEntriesByName('tolvane:read-mount').at(-1); return m ? m.startTime + m.duration - window.__t0 : null`;
// How the page answers once the article is mounted: the longest wait
// between two painted frames over a few seconds of reading, and a jump to
// the middle of the article until the frame that shows it.
const RESPONSIVE_MS = 5000;
const responsiveness = `const done = arguments[arguments.length - 1];
  const scroller = document.querySelector('.ne-read-scroller');
  let last = performance.now(), longest = 0;
  const end = last + ${RESPONSIVE_MS};
  const frame = (now) => {
    longest = Math.max(longest, now - last);
    last = now;
    if (now < end) return requestAnimationFrame(frame);
    const t = performance.now();
    scroller.scrollTop = scroller.scrollHeight / 2;
    requestAnimationFrame(() => setTimeout(() => done({ longest, jump: performance.now() - t })));
  };
  requestAnimationFrame(frame);`;

// Short-lived garbage, enough to set off a collection of the page's heap.
const collect = `let n = 0; for (let i = 0; i < 2000000; i++) n += new Array(16).fill(i).length; return n;`;

/** The web process's proportional set size in MB: the largest WebKit web process of the app's session. */
function webProcessMB(app) {
  const mine = execFileSync('ps', ['-eo', 'pid=,pgid=,comm='])
    .toString()
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter(([, pgid, comm]) => Number(pgid) === app.driverProc.pid && comm?.startsWith('WebKitWebProces'));
  let largest = 0;
  for (const [pid] of mine) {
    try {
      const kb = Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
      largest = Math.max(largest, kb / 1024);
    } catch {}
  }
  return largest;
}

async function openIn(sandbox, file) {
  const app = await launch({ sandbox, args: [file] });
  const desktop = await attachDesktop(app);
  await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden]) .cm-content')`), {
    timeout: 60000,
    what: 'the editor',
  });
  return { app, desktop };
}

async function readTimes(bytes, math) {
  const sandbox = await makeSandbox('bench-read');
  const file = `${sandbox.files}/doc.md`;
  writeFileSync(file, markdown(bytes));
  if (!math) {
    mkdirSync(sandbox.dataDir, { recursive: true });
    writeFileSync(sandbox.prefsFile, JSON.stringify({ prefs: { math: false } }));
  }
  const first = [],
    whole = [],
    longest = [],
    jump = [],
    render = [],
    mount = [],
    loadMath = [],
    buildGap = [],
    memory = [],
    kept = [];
  for (let r = 0; r < runs; r++) {
    const { app, desktop } = await openIn(sandbox, file);
    try {
      await app.exec(probe);
      // Settled after the open, before Read.
      await sleep(3000);
      const before = webProcessMB(app);
      await desktop.key('ctrl+3');
      first.push(
        await waitFor(() => app.exec('return window.__read'), { timeout: 900000, interval: 250, what: 'the article' }),
      );
      whole.push(
        await waitFor(() => app.exec(mountedAt), { timeout: 900000, interval: 250, what: 'the whole article' }),
      );
      buildGap.push(await app.exec('return window.__buildGap'));
      const answer = await app.driver.executeAsyncScript(responsiveness);
      longest.push(answer.longest);
      jump.push(answer.jump);
      await sleep(1000);
      memory.push(webProcessMB(app) - before);
      // What of that is garbage waiting for a collection: the engine
      // collects only as more is allocated, which this does.
      await app.exec(collect);
      await sleep(2000);
      kept.push(webProcessMB(app) - before);
      render.push(await app.exec(lastMeasure('tolvane:read-render')));
      mount.push(await app.exec(lastMeasure('tolvane:read-mount')));
      if (math) loadMath.push(await app.exec(lastMeasure('tolvane:read-load-math')));
    } finally {
      await app.close();
    }
  }
  await sandbox.remove();
  const label = `${(bytes / 1048576).toFixed(0)} MB${math ? ' with math' : ''}`;
  console.log(
    `read ${label}: Read key to first content ${ms(median(first))}, to the whole article mounted ${ms(median(whole))} ` +
      `(render ${ms(median(render))}, mount ${ms(median(mount))}${math ? `, loading KaTeX ${ms(median(loadMath))}` : ''}); ` +
      `longest frame gap until mounted ${ms(median(buildGap))}, then over ${RESPONSIVE_MS / 1000} s ${ms(median(longest))}, a jump to the middle ${ms(median(jump))}; ` +
      `web process ${median(memory).toFixed(0)} MB larger (${median(kept).toFixed(0)} MB after a collection); median of ${runs}`,
  );
}

async function pdfTimes() {
  const sandbox = await makeSandbox('bench-pdf');
  const file = `${sandbox.files}/doc.md`;
  writeFileSync(file, markdown(26000));
  const times = [];
  let pages = 0;
  for (let r = 0; r < runs; r++) {
    const { app, desktop } = await openIn(sandbox, file);
    try {
      await desktop.key('ctrl+3');
      await waitFor(() => app.exec(`return !!document.querySelector('.ne-read-scroller .ne-article')`), {
        timeout: 60000,
        what: 'the article',
      });
      const out = `${sandbox.files}/out.pdf`;
      const t0 = performance.now();
      await app.invoke('export_pdf', { path: out });
      times.push(performance.now() - t0);
      pages = Number(
        execFileSync('pdfinfo', [out])
          .toString()
          .match(/Pages:\s+(\d+)/)[1],
      );
    } finally {
      await app.close();
    }
  }
  await sandbox.remove();
  console.log(`pdf export: ${pages} pages in ${ms(median(times))}, median of ${runs}`);
}

// A long document's export as the user makes it (the ⋯ menu and the save
// dialog): from the dialog's answer to the word that it is done, then the
// host's part alone, exporting again the article now built whole.
async function longPdfTimes(bytes) {
  const sandbox = await makeSandbox('bench-pdf-long');
  const file = `${sandbox.files}/doc.md`;
  writeFileSync(file, markdown(bytes));
  const rows = [];
  const pages = (pdf) =>
    Number(
      execFileSync('pdfinfo', [pdf])
        .toString()
        .match(/Pages:\s+(\d+)/)[1],
    );
  for (let r = 0; r < runs; r++) {
    const { app, desktop } = await openIn(sandbox, file);
    try {
      await recordToasts(app);
      await app.driver.manage().setTimeouts({ script: 3600000 });
      await app.exec(`document.querySelector('.ne-overflow').click()`);
      await app.exec(
        `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
      );
      // A new name each run: the save dialog asks before it replaces a file.
      await desktop.typeAndConfirm(await desktop.dialog('^Export|^Save'), `${sandbox.files}/long-${r}.pdf`);
      const t0 = performance.now();
      await waitFor(async () => (await toasts(app))[0], { timeout: 3600000, interval: 250, what: 'the export' });
      const whole = performance.now() - t0;
      const said = (await toasts(app))[0];
      const t1 = performance.now();
      await app.invoke('export_pdf', { path: `${sandbox.files}/again.pdf` });
      rows.push({ whole, host: performance.now() - t1, said, pages: pages(`${sandbox.files}/again.pdf`) });
    } finally {
      await app.close();
    }
  }
  await sandbox.remove();
  console.log(
    `pdf export of ${(bytes / 1048576).toFixed(0)} MB: said "${rows[0].said}" after ${ms(median(rows.map((x) => x.whole)))}; ` +
      `the host's part ${ms(median(rows.map((x) => x.host)))} for ${rows[0].pages} pages; median of ${runs}`,
  );
}

// Print, PDF export and Copy as HTML, the page's part of each: from the
// command to the hand-over to the host (the print dialog, the PDF capture;
// the clipboard's last piece), the longest frame gap, the time, and whether
// the busy mark showed how far it was. The host's own print and export
// (laying out thousands of pages) are left out: the page's message asking
// for them is answered at once without reaching the host. The bridge itself
// is frozen, so the message is caught where it leaves the page.
const frames = `window.__gap = 0; window.__share = false; window.__stop = false;
  const proto = Object.getPrototypeOf(window.webkit.messageHandlers.tolvane);
  const send = proto.postMessage;
  proto.postMessage = function (message) {
    if (/"(export_pdf|print_webview)"/.test(String(message))) {
      window.__handedOver = performance.now();
      window.__stop = true;
      return Promise.resolve('null');
    }
    return send.call(this, message);
  };
  let last = performance.now();
  const frame = (now) => {
    window.__gap = Math.max(window.__gap, now - last);
    last = now;
    const busy = document.querySelector('.ne-busy');
    if (busy && !busy.hidden && /\\d+%/.test(busy.textContent)) window.__share = true;
    if (!window.__stop) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

const BUILD_KINDS = [
  ['print', 'Print, the page building the article'],
  ['pdf', 'PDF export, the page building the article'],
  ['copy', 'Copy as HTML'],
];

async function buildTimes(bytes) {
  const sandbox = await makeSandbox('bench-build');
  const file = `${sandbox.files}/doc.md`;
  writeFileSync(file, markdown(bytes));
  const kinds = (process.env.BENCH_BUILD_KINDS ?? 'print,pdf,copy').split(',');
  const rows = Object.fromEntries(kinds.map((kind) => [kind, []]));
  for (let r = 0; r < runs; r++) {
    for (const kind of kinds) {
      const { app, desktop } = await openIn(sandbox, file);
      try {
        await recordToasts(app);
        await sleep(2000);
        await app.exec(frames);
        const t0 = await app.exec('return performance.now()');
        if (kind === 'copy') {
          await runPaletteCommand(app, desktop, 'Copy as HTML');
          await waitFor(async () => (await toasts(app)).length > 0, {
            timeout: 900000,
            interval: 250,
            what: 'the copy',
          });
        } else {
          if (kind === 'print') {
            await desktop.key('ctrl+p');
          } else {
            await app.exec(`document.querySelector('.ne-overflow').click()`);
            await app.exec(
              `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
            );
            const dialog = await desktop.dialog('^Export|^Save');
            await desktop.typeAndConfirm(dialog, `${sandbox.files}/out.pdf`);
          }
          // Handed over, or given up with a word.
          await waitFor(async () => (await app.exec('return window.__handedOver ?? null')) ?? (await toasts(app))[0], {
            timeout: 900000,
            interval: 250,
            what: `the ${kind} hand-over`,
          });
        }
        const end = await app.exec(`window.__stop = true; return window.__handedOver ?? performance.now()`);
        rows[kind].push({
          gap: await app.exec('return window.__gap'),
          time: end - t0,
          share: await app.exec('return window.__share'),
          said: (await toasts(app)).join(' / '),
        });
      } finally {
        await app.close();
      }
    }
  }
  await sandbox.remove();
  const label = `${(bytes / 1048576).toFixed(0)} MB`;
  for (const [kind, name] of BUILD_KINDS) {
    const xs = rows[kind];
    if (!xs) continue;
    console.log(
      `${name} on ${label}: longest frame gap ${ms(median(xs.map((x) => x.gap)))}, ` +
        `${ms(median(xs.map((x) => x.time)))} in all${kind === 'pdf' ? ' (the save dialog included)' : ''}, ` +
        `progress shown ${xs.filter((x) => x.share).length} of ${xs.length}, said "${xs[0].said}"; median of ${runs}`,
    );
  }
}

// BENCH_SIZES: sizes in MB to read (default 1 and 10), each with math on
// and off (BENCH_NOMATH=0: on only; BENCH_READ=0: not read at all);
// BENCH_PDF=0 skips the exports.
const sizes = (process.env.BENCH_SIZES ?? '1,10').split(',').map(Number);
for (const mb of process.env.BENCH_READ === '0' ? [] : sizes) {
  await readTimes(mb * 1048576, true);
  if (process.env.BENCH_NOMATH !== '0') await readTimes(mb * 1048576, false);
}
// BENCH_BUILD=0 skips the builds of print, export and copy (on the last size;
// BENCH_BUILD_KINDS picks some of print,pdf,copy).
if (process.env.BENCH_BUILD !== '0') await buildTimes(sizes.at(-1) * 1048576);
if (process.env.BENCH_PDF !== '0') await pdfTimes();
// BENCH_PDF_LONG: the long export's size in MB (default 1; 0 skips it).
const longPdf = Number(process.env.BENCH_PDF_LONG ?? 1);
if (process.env.BENCH_PDF !== '0' && longPdf > 0) await longPdfTimes(longPdf * 1048576);
