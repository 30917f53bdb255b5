// Typing in Live against typing in Source, on the same Markdown document of
// 2 MB (just under the size above which Live is refused): how long one
// keystroke takes to paint in each mode. Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/live.bench.mjs
// BENCH_RUNS sets the launches per mode, BENCH_KEYS the keys typed per launch.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor, attachDesktop } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 2);
const keyCount = Number(process.env.BENCH_KEYS ?? 30);
const limit = 2097152;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// Every construct the preview draws, in paragraphs between blank lines.
const block =
  '## A heading\n\nSome *markdown* text with **bold**, `code`, ~~gone~~ and a [link](https://example.org).\n' +
  'A second line of the paragraph with an ![image](img/none.png) in it.\n\n' +
  '- [ ] a task\n- [x] a done task\n\n> a quote\n\n```js\nconst answer = 42;\n```\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n';
const text = block.repeat(Math.floor((limit - 4096) / block.length));
const sandbox = await makeSandbox('bench-live');
const file = `${sandbox.files}/big.md`;
writeFileSync(file, text);

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

// Per key: from the key event to the first task after the frame that draws
// the change (its paint done); one key at a time.
const keyProbe = `window.__keys = []; const c = document.querySelector('.cm-content'); let t0 = 0;
  window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
  new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0;
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - s))); })
    .observe(c, { childList: true, subtree: true, characterData: true });`;

const frameInterval = `const done = arguments[0]; const ts = [];
  const f = (t) => { ts.push(t); if (t - ts[0] < 1000) requestAnimationFrame(f);
  else { const d = ts.slice(1).map((x, i) => x - ts[i]).sort((a, b) => a - b); done(d[Math.floor(d.length / 2)]); } };
  requestAnimationFrame(f);`;

const results = {};
for (const mode of ['source', 'live']) {
  const keys = [];
  const frames = [];
  let decorated = 0;
  for (let i = 0; i < runs; i++) {
    const app = await launch({ sandbox });
    const desktop = await attachDesktop(app);
    await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
    await waitFor(() => app.exec(editable), { interval: 10, timeout: 300000, what: 'editable' });
    await app.invoke('event.emit', { event: 'ne:menu', payload: `mode.${mode}` });
    await waitFor(async () => (await app.exec(`return document.querySelector('.ne-shell').dataset.mode`)) === mode, {
      what: `mode ${mode}`,
    });
    // A few screens down, at the end of a paragraph line. (Much further, the
    // editor's parser works its way there in the background over seconds,
    // and until it has, neither mode has anything to highlight or decorate.)
    await app.exec(`const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor'));
      const line = view.state.doc.lineAt(20000);
      const at = view.state.doc.line(line.number + (line.text.startsWith('Some') ? 0 : 1)).to;
      view.dispatch({ selection: { anchor: at }, scrollIntoView: true }); view.focus();`);
    // Live draws once the parser has reached the lines in view.
    const countDecorated = () => app.exec(`return document.querySelectorAll('.cm-content [class*="ne-md-"]').length`);
    if (mode === 'live')
      await waitFor(async () => (await countDecorated()) > 0, { timeout: 60000, what: 'decorations in view' });
    else await new Promise((r) => setTimeout(r, 3000));
    decorated = await countDecorated();
    frames.push(await app.driver.executeAsyncScript(frameInterval));
    await app.exec(keyProbe);
    desktop.focusMain();
    for (let k = 0; k < keyCount; k++) {
      await app.driver.actions().sendKeys('x').perform();
      await waitFor(() => app.exec('return window.__keys.length > arguments[0]', k), {
        interval: 5,
        timeout: 60000,
        what: `key ${k + 1}`,
      });
      await new Promise((r) => setTimeout(r, 30));
    }
    // The first key also drops the loaded text the document was compared with.
    keys.push(...(await app.exec('return window.__keys')).slice(1));
    await app.close();
  }
  results[mode] = { keys, frame: median(frames), decorated };
}
await sandbox.remove();

const ms = (x) => `${x.toFixed(1)} ms`;
const label = `${(text.length / 1048576).toFixed(1)} MB (${text.length} characters)`;
for (const mode of ['source', 'live']) {
  const r = results[mode];
  console.log(
    `${label} Markdown, ${mode}: keystroke to painted frame (median of ${r.keys.length}): ${ms(median(r.keys))}, ` +
      `worst ${ms(Math.max(...r.keys))} | frame interval ${ms(r.frame)} | decorated elements in view ${r.decorated} | goal one frame`,
  );
}
