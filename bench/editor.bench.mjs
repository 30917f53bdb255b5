// A 50 MB Markdown document (just under the read-only limit): where the time
// to an editable editor goes, and how long one keystroke takes to paint.
// Run under Xvfb with a D-Bus session: scripts/bench does that.
import { writeFileSync } from 'node:fs';
import { attachDesktop } from '../tests/e2e/support/desktop.mjs';
import { launch, makeSandbox, waitFor } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

const sandbox = await makeSandbox('bench-editor');
const file = `${sandbox.files}/big.md`;
const lineText = 'Some *markdown* text with `code` and a [link](https://example.org) 0123456789\n';
writeFileSync(file, lineText.repeat(Math.floor((52428800 - 4096) / lineText.length)));

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

const bridge = [], total = [], keys = [];
for (let i = 0; i < runs; i++) {
  const app = await launch({ sandbox });
  const desktop = await attachDesktop(app);
  bridge.push(await app.exec(`const t = performance.now();
    return window.__TOLVANE__.invoke('read_document', { path: arguments[0] }).then(() => performance.now() - t);`, file));
  const t0 = Date.now();
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
  await waitFor(() => app.exec(editable), { interval: 10, timeout: 60000, what: 'editable' });
  total.push(Date.now() - t0);
  // Keystroke → the frame after the editor's DOM changed.
  await app.exec(`window.__lat = []; const c = document.querySelector('.cm-content'); let t0 = 0;
    window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
    new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0;
      requestAnimationFrame(() => window.__lat.push(performance.now() - s)); })
      .observe(c, { childList: true, subtree: true, characterData: true });`);
  await app.exec("document.querySelector('.cm-content').focus()");
  // Real key presses through the X server, as typed.
  for (let k = 0; k < 20; k++) { await desktop.key('x'); await new Promise((r) => setTimeout(r, 50)); }
  keys.push(...(await app.exec('return window.__lat')));
  await app.close();
}
await sandbox.remove();
const m = median(bridge);
console.log(`50 MB Markdown: read_document through the bridge (median): ${m.toFixed(0)} ms`);
console.log(`50 MB Markdown: command to editable editor (median): ${median(total)} ms | of which the host read and bridge ${(m / median(total) * 100).toFixed(0)}% | goal 2000 ms`);
console.log(`50 MB Markdown: keystroke to painted frame (median of ${keys.length}): ${median(keys).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms | goal 16 ms`);
