// A 50 MB Markdown document (just under the read-only limit): where the time
// to an editable editor goes, and how long one keystroke takes to paint.
// Run under Xvfb with a D-Bus session:
//   BENCH_RUNS=1 xvfb-run -a dbus-run-session -- node bench/editor.bench.mjs
// BENCH_BYTES sets a smaller document, BENCH_KEYS the number of keys typed,
// BENCH_VERBOSE=1 names each step as it starts.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor, attachDesktop } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const keyCount = Number(process.env.BENCH_KEYS ?? 20);
const bytes = Number(process.env.BENCH_BYTES ?? 52428800 - 4096);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const step = (s) => process.env.BENCH_VERBOSE && console.error(s);
const label = `${(bytes / 1048576).toFixed(bytes < 10485760 ? 1 : 0)} MB`;

// Markdown as people write it: short paragraphs between blank lines, headings,
// lists and fenced code. (A file of lines without blank lines is one single
// paragraph, which the Markdown parser must read again whole after every
// edit: seconds per key on 1 MB, whatever the page does.)
const line = 'Some *markdown* text with `code` and a [link](https://example.org) 0123456789\n';
const block =
  `## A heading\n\n${line.repeat(4)}\n- a list item with **bold** text\n- another item\n\n` +
  '```js\nconst answer = compute(42);\n```\n\n';
const text = block.repeat(Math.floor(bytes / block.length));
const sandbox = await makeSandbox('bench-editor');
const file = `${sandbox.files}/big.md`;
writeFileSync(file, text);
// The same bytes with one invalid byte at the very end: a host that refuses
// it reads and checks the whole file, then answers with a short refusal
// instead of the text, so its round trip is the host's read without the
// text's transfer.
const refused = `${sandbox.files}/refused.md`;
writeFileSync(refused, Buffer.concat([Buffer.from(text), Buffer.from([0xff])]));

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

// The page's frame interval: rAF to rAF over a second of idling.
const frameInterval = `const done = arguments[0]; const ts = [];
  const f = (t) => { ts.push(t); if (t - ts[0] < 1000) requestAnimationFrame(f);
    else { const d = ts.slice(1).map((x, i) => x - ts[i]).sort((a, b) => a - b); done(d[Math.floor(d.length / 2)]); } };
  requestAnimationFrame(f);`;

// Per key: from the key event to the first animation frame after the editor's
// content changed (the frame that draws it), and to the first task after that
// frame (its paint done). Keys are sent one at a time, each after the last one
// was painted, so that no measurement overlaps the next key.
const keyProbe = `window.__keys = []; const c = document.querySelector('.cm-content'); let t0 = 0;
  window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
  new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0; const changed = performance.now();
    requestAnimationFrame(() => { const frame = performance.now();
      setTimeout(() => window.__keys.push({ changed: changed - s, frame: frame - s, painted: performance.now() - s })); }); })
    .observe(c, { childList: true, subtree: true, characterData: true });`;

// The longest gap between frames while the page idles after typing: work the
// edits left for later (the parser finishing its tree) shows up here.
const longestGap = `const [span, done] = arguments; const ts = [];
  const f = (t) => { ts.push(t); if (t - ts[0] < span) requestAnimationFrame(f);
    else done(Math.max(...ts.slice(1).map((x, i) => x - ts[i]))); };
  requestAnimationFrame(f);`;

const hostRead = [],
  transfer = [],
  total = [],
  fill = [],
  frames = [],
  first = [],
  keys = [],
  stalls = [];
for (let i = 0; i < runs; i++) {
  step('launch');
  const app = await launch({ sandbox });
  const desktop = await attachDesktop(app);
  step('reads');
  // The page's own road for a document's text: the document channel, its
  // text handed over by the page's extension when that is loaded, else read
  // to the body's end; decoded as the page does.
  const roundTrip = (path) =>
    app.exec(
      `const t = performance.now(); const handover = window.__tolvaneHandover;
    const init = handover ? { headers: { 'Tolvane-Delivery': 'handover' } } : undefined;
    return window.__TOLVANE__.fetchDocument(arguments[0], init)
      .then((r) => {
        if (!r.ok) return Promise.reject(r.status);
        const token = r.headers.get('Tolvane-Handover');
        return token === null ? r.text() : new TextDecoder().decode(handover.take(Number(token)));
      })
      .then(() => performance.now() - t, () => -(performance.now() - t));`,
      path,
    );
  // A host that opens the twin after all (in a legacy encoding) leaves the
  // round trip unsplit: the host's read is then unknown.
  const twin = await roundTrip(refused);
  const h = twin < 0 ? -twin : NaN;
  hostRead.push(h);
  const whole = await roundTrip(file);
  transfer.push(Number.isNaN(h) ? whole : whole - h);
  step('open');
  const t0 = Date.now();
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
  await waitFor(() => app.exec(editable), { interval: 10, timeout: 300000, what: 'editable' });
  total.push(Date.now() - t0);
  fill.push(
    await app.exec(`const m = performance.getEntriesByName('tolvane:editor-fill').pop(); return m ? m.duration : NaN;`),
  );
  step('frames');
  frames.push(await app.driver.executeAsyncScript(frameInterval));
  step('keys');
  await app.exec(keyProbe);
  await app.exec("document.querySelector('.cm-content').focus()");
  desktop.focusMain();
  const measured = [];
  for (let k = 0; k < keyCount; k++) {
    await app.driver.actions().sendKeys('x').perform();
    await waitFor(() => app.exec('return window.__keys.length > arguments[0]', k), {
      interval: 5,
      timeout: 120000,
      what: `key ${k + 1} painted`,
    });
    await new Promise((r) => setTimeout(r, 30));
  }
  measured.push(...(await app.exec('return window.__keys')));
  // The first edit also drops the loaded text the document was compared with.
  first.push(measured[0].painted);
  keys.push(...measured.slice(1).map((m) => m.painted));
  step('idle after typing');
  stalls.push(await app.driver.executeAsyncScript(longestGap, 3000));
  await app.close();
}
await sandbox.remove();

const ms = (x) => `${x.toFixed(1)} ms`;
console.log(
  Number.isNaN(median(hostRead))
    ? `${label} Markdown: host read and transfer of the text (median; the twin opened, so no split): ${ms(median(transfer))}`
    : `${label} Markdown: host read (median): ${ms(median(hostRead))} | channel transfer of the text: ${ms(median(transfer))}`,
);
console.log(
  `${label} Markdown: command to editable editor (median): ${median(total)} ms | of which host read ${((median(hostRead) / median(total)) * 100).toFixed(0)}%, transfer ${((median(transfer) / median(total)) * 100).toFixed(0)}%, editor fill ${((median(fill) / median(total)) * 100).toFixed(0)}% (${ms(median(fill))}) | goal 2000 ms`,
);
console.log(`${label} Markdown: first keystroke to painted frame (median of ${first.length}): ${ms(median(first))}`);
console.log(
  `${label} Markdown: keystroke to painted frame (median of ${keys.length}): ${ms(median(keys))}, worst ${ms(Math.max(...keys))} | frame interval ${ms(median(frames))} | goal 16 ms`,
);
console.log(`${label} Markdown: longest frame gap in the 3 s after typing (median): ${ms(median(stalls))}`);
