// Hard Markdown: dense inline text and pathological structures, each opened
// in the editor, typed into in Source and Live, and shown in Read. Run under
// Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/hard-markdown.bench.mjs
// BENCH_KEYS sets the keys typed per mode, BENCH_ONLY a substring of the
// documents' names to run only those. Per document: open to the text in
// view, keystroke to painted frame (median and worst, the key typed at the
// end of the first line), the mode switch to Read until its article shows.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor, attachDesktop } from '../tests/e2e/support/app.mjs';

const keyCount = Number(process.env.BENCH_KEYS ?? 12);
const only = process.env.BENCH_ONLY ?? '';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const dense = (n) => 'word *em* **strong** `code` [l](u) '.repeat(n);
const lines = (n, f) => Array.from({ length: n }, (_, i) => f(i)).join('\n') + '\n';
const documents = {
  'dense lines, 2 MB': (dense(20) + '\n').repeat(Math.floor(2e6 / 721)),
  'dense one line, 2 MB': dense(Math.floor(2e6 / 36)) + '\n',
  '[a]( x 50,000': '[a]('.repeat(50000) + '\n',
  '*a_ x 50,000': '*a_'.repeat(50000) + '\n',
  '20,000 nested - ': '- '.repeat(20000) + 'a\n',
  '20,000 nested >': '> '.repeat(20000) + 'a\n',
  '5,000-column table': `|${'a|'.repeat(5000)}\n|${'-|'.repeat(5000)}\n` + `|${'b|'.repeat(5000)}\n`.repeat(20),
  '20,000 footnotes': lines(20000, (i) => `Text[^${i}].`) + '\n' + lines(20000, (i) => `[^${i}]: note ${i}`),
};

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.querySelectorAll('.cm-line').length > 0;`;
const keyProbe = `window.__keys = []; const c = document.querySelector('.cm-content'); let t0 = 0;
  window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
  new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0;
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - s))); })
    .observe(c, { childList: true, subtree: true, characterData: true });`;
const mode = (app, m) =>
  app.invoke('event.emit', { event: 'ne:menu', payload: `mode.${m}` }).then(() =>
    waitFor(async () => (await app.exec(`return document.querySelector('.ne-shell').dataset.mode`)) === m, {
      timeout: 120000,
      what: `mode ${m}`,
    }),
  );

async function typeKeys(app, desktop) {
  await app.exec(
    `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor'));
    view.dispatch({ selection: { anchor: view.state.doc.line(1).to } }); view.focus();`,
  );
  await app.exec(keyProbe);
  desktop.focusMain();
  for (let k = 0; k < keyCount; k++) {
    await app.driver.actions().sendKeys('x').perform();
    await waitFor(() => app.exec('return window.__keys.length > arguments[0]', k), {
      interval: 5,
      timeout: 120000,
      what: `key ${k + 1}`,
    });
    await new Promise((r) => setTimeout(r, 30));
  }
  // The first key also drops the loaded text the document was compared with.
  return (await app.exec('return window.__keys')).slice(1);
}

const ms = (x) => (x === null ? '–' : x >= 1000 ? `${(x / 1000).toFixed(2)} s` : `${x.toFixed(1)} ms`);
for (const [name, text] of Object.entries(documents)) {
  if (!name.includes(only)) continue;
  const sandbox = await makeSandbox('bench-hard');
  const file = `${sandbox.files}/hard.md`;
  writeFileSync(file, text);
  const app = await launch({ sandbox });
  const desktop = await attachDesktop(app);
  let start = Date.now();
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
  await waitFor(() => app.exec(editable), { interval: 10, timeout: 300000, what: 'editable' });
  const open = Date.now() - start;
  await new Promise((r) => setTimeout(r, 1000));
  const source = await typeKeys(app, desktop);
  await mode(app, 'live');
  const live = await typeKeys(app, desktop);
  start = Date.now();
  await mode(app, 'read');
  await waitFor(() => app.exec(`return !!document.querySelector('.ne-read-scroller .ne-article')`), {
    interval: 10,
    timeout: 300000,
    what: 'the article',
  });
  const read = Date.now() - start;
  console.log(
    `${name} (${(text.length / 1e6).toFixed(2)} MB): open ${ms(open)} | key in Source ${ms(median(source))}, worst ` +
      `${ms(Math.max(...source))} | key in Live ${ms(median(live))}, worst ${ms(Math.max(...live))} | Read ${ms(read)} ` +
      `| goals: open 1 s, keys 50 ms (dense: one frame), Read 2 s`,
  );
  await app.close();
  await sandbox.remove();
}
