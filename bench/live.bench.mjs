// Typing in Live against typing in Source, on the same Markdown document of
// 2 MB (just under the size above which Live is refused): how long one
// keystroke takes to paint in each mode. Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/live.bench.mjs
// BENCH_RUNS sets the launches per mode, BENCH_KEYS the keys typed per launch,
// BENCH_AT where they are typed (character offsets, or fractions of the
// document below 1, separated by commas; 20000 when not given), and
// BENCH_BREAKDOWN=1 adds where a key's time goes in the page: the view's
// update, and of it the new editor state (the parse is there) and the
// plugins (highlighting, the live preview), then the measuring in the frame.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor, attachDesktop } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 2);
const keyCount = Number(process.env.BENCH_KEYS ?? 30);
const places = (process.env.BENCH_AT ?? '20000').split(',').map(Number);
const breakdown = process.env.BENCH_BREAKDOWN === '1';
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
// A fresh profile for every launch: the keys typed in one would otherwise
// come back in the next as unsaved work to recover.
async function freshSandbox() {
  const sandbox = await makeSandbox('bench-live');
  const file = `${sandbox.files}/big.md`;
  writeFileSync(file, text);
  return { sandbox, file };
}

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

// Per key: from the key event to the first task after the frame that draws
// the change (its paint done); one key at a time.
const keyProbe = `window.__keys = []; window.__parts = []; const c = document.querySelector('.cm-content'); let t0 = 0;
  window.addEventListener('keydown', () => { t0 = performance.now(); window.__part = {}; }, true);
  new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0; const part = window.__part;
    requestAnimationFrame(() => setTimeout(() => { window.__keys.push(performance.now() - s); window.__parts.push(part); })); })
    .observe(c, { childList: true, subtree: true, characterData: true });`;

// Times the editor's own steps into the current key's record (the view's
// update includes the state's, the plugins' are part of the view's).
const partsProbe = `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor'));
  const time = (target, name, label) => { const f = target[name]; target[name] = function (...a) {
    const s = performance.now(); try { return f.apply(this, a); } finally { const p = window.__part;
      if (p) p[label] = (p[label] || 0) + performance.now() - s; } }; };
  time(Object.getPrototypeOf(view.state), 'applyTransaction', 'state');
  time(view, 'update', 'view'); time(view, 'updatePlugins', 'plugins'); time(view, 'measure', 'measure');`;

const frameInterval = `const done = arguments[0]; const ts = [];
  const f = (t) => { ts.push(t); if (t - ts[0] < 1000) requestAnimationFrame(f);
  else { const d = ts.slice(1).map((x, i) => x - ts[i]).sort((a, b) => a - b); done(d[Math.floor(d.length / 2)]); } };
  requestAnimationFrame(f);`;

const results = [];
for (const place of places) {
  for (const mode of ['source', 'live']) {
    const keys = [];
    const parts = [];
    const frames = [];
    let decorated = 0;
    for (let i = 0; i < runs; i++) {
      const { sandbox, file } = await freshSandbox();
      const app = await launch({ sandbox });
      const desktop = await attachDesktop(app);
      await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
      await waitFor(() => app.exec(editable), { interval: 10, timeout: 300000, what: 'editable' });
      await app.invoke('event.emit', { event: 'ne:menu', payload: `mode.${mode}` });
      await waitFor(async () => (await app.exec(`return document.querySelector('.ne-shell').dataset.mode`)) === mode, {
        timeout: 60000,
        what: `mode ${mode}`,
      });
      // At the end of a paragraph line. (Further down, the editor's parser
      // works its way there in the background over seconds, and until it
      // has, neither mode has anything to highlight or decorate.)
      await app.exec(
        `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor'));
        const place = arguments[0] < 1 ? Math.round(arguments[0] * view.state.doc.length) : arguments[0];
        const line = view.state.doc.lineAt(place);
        const at = view.state.doc.line(line.number + (line.text.startsWith('Some') ? 0 : 1)).to;
        view.dispatch({ selection: { anchor: at }, scrollIntoView: true }); view.focus();`,
        place,
      );
      const highlighted = () => app.exec(`return document.querySelectorAll('.cm-content .cm-line span').length > 0`);
      await waitFor(highlighted, { timeout: 120000, what: 'highlighting in view' });
      // Live draws once the parser has reached the lines in view.
      const countDecorated = () => app.exec(`return document.querySelectorAll('.cm-content [class*="ne-md-"]').length`);
      if (mode === 'live')
        await waitFor(async () => (await countDecorated()) > 0, { timeout: 60000, what: 'decorations in view' });
      else await new Promise((r) => setTimeout(r, 3000));
      decorated = await countDecorated();
      frames.push(await app.driver.executeAsyncScript(frameInterval));
      await app.exec(keyProbe);
      if (breakdown) await app.exec(partsProbe);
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
      parts.push(...(await app.exec('return window.__parts')).slice(1));
      await app.close();
      await sandbox.remove();
    }
    results.push({ place, mode, keys, parts, frame: median(frames), decorated });
  }
}

const ms = (x) => `${x.toFixed(1)} ms`;
const label = `${(text.length / 1048576).toFixed(1)} MB (${text.length} characters)`;
const where = (place) => (place < 1 ? ` at ${Math.round(place * 100)}%` : place === 20000 ? '' : ` at ${place}`);
for (const r of results) {
  console.log(
    `${label} Markdown, ${r.mode}${where(r.place)}: keystroke to painted frame (median of ${r.keys.length}): ` +
      `${ms(median(r.keys))}, worst ${ms(Math.max(...r.keys))} | frame interval ${ms(r.frame)} | ` +
      `decorated elements in view ${r.decorated} | goal one frame`,
  );
  if (breakdown) {
    const part = (name) => ms(median(r.parts.map((p) => p[name] ?? 0)));
    console.log(
      `  medians: view update ${part('view')} (of it: new editor state ${part('state')}, ` +
        `plugins ${part('plugins')}) | measure in the frame ${part('measure')}`,
    );
  }
}
