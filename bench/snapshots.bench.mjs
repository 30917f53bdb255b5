// What crash-recovery snapshots cost while typing in a 50 MB document (just
// under the read-only limit): key to painted frame with snapshots, during the
// first whole copy of the text to the host and after it, and with snapshots
// paused; and how long that first copy takes to be on disk.
// Run under Xvfb with a D-Bus session:
//   BENCH_RUNS=1 xvfb-run -a dbus-run-session -- node bench/snapshots.bench.mjs
// BENCH_BYTES sets a smaller document, BENCH_KEYS the number of keys per phase.
import { readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, waitFor, attachDesktop } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const keyCount = Number(process.env.BENCH_KEYS ?? 30);
const bytes = Number(process.env.BENCH_BYTES ?? 52428800 - 4096);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const label = `${(bytes / 1048576).toFixed(bytes < 10485760 ? 1 : 0)} MB`;

// Plain text, so that no language's parser takes its share of each key.
const line = 'Plain text of a log or a data file, one line after another 0123456789\n';
const text = line.repeat(Math.floor(bytes / line.length));
const sandbox = await makeSandbox('bench-snapshots');
const file = `${sandbox.files}/big.txt`;
writeFileSync(file, text);
const folder = path.join(sandbox.dataDir, 'snapshots');
const snapshotBytes = () => {
  try {
    return readdirSync(folder)
      .filter((n) => n.endsWith('.snap'))
      .reduce((sum, n) => sum + statSync(path.join(folder, n)).size, 0);
  } catch {
    return 0;
  }
};

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

// Per key: from the key event to the first task after the frame that draws it.
const keyProbe = `window.__keys = []; const c = document.querySelector('.cm-content'); let t0 = 0;
  window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
  new MutationObserver(() => { if (!t0) return; const s = t0; t0 = 0;
    requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - s))); })
    .observe(c, { childList: true, subtree: true, characterData: true });`;

const during = [],
  after = [],
  paused = [],
  copied = [],
  firsts = [];
for (let i = 0; i < runs; i++) {
  const app = await launch({ sandbox });
  const desktop = await attachDesktop(app);
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [file] });
  await waitFor(() => app.exec(editable), { interval: 10, timeout: 300000, what: 'editable' });
  await app.exec(keyProbe);
  await app.exec("document.querySelector('.cm-content').focus()");
  desktop.focusMain();
  // Keys one at a time, each after the last was painted, with a pause like
  // a fast typist's between them.
  const typeKeys = async (n, until = async () => true) => {
    const start = await app.exec('return window.__keys.length');
    for (let k = 0; k < n || !(await until()); k++) {
      await app.driver.actions().sendKeys('x').perform();
      await waitFor(() => app.exec('return window.__keys.length > arguments[0]', start + k), {
        interval: 5,
        timeout: 120000,
        what: `key ${k + 1} painted`,
      });
      await new Promise((r) => setTimeout(r, 25));
    }
    return (await app.exec('return window.__keys')).slice(start);
  };
  // The first key makes the document dirty: its whole text goes to the host
  // while the typing goes on.
  const t0 = Date.now();
  const copying = await typeKeys(keyCount, async () => snapshotBytes() >= text.length);
  // The first key also drops the loaded text the document was compared with
  // (the editor benchmark's "first keystroke"): it is its own figure.
  firsts.push(copying[0]);
  during.push(...copying.slice(1));
  copied.push(Date.now() - t0);
  after.push(...(await typeKeys(keyCount)));
  await app.exec('window.__tolvaneTest.pauseSnapshots(true)');
  paused.push(...(await typeKeys(keyCount)));
  await app.close();
}
await sandbox.remove();

const ms = (x) => `${x.toFixed(1)} ms`;
const row = (what, keys) =>
  console.log(
    `${label} plain text: ${what}: key to painted frame median ${ms(median(keys))}, worst ${ms(Math.max(...keys))} (${keys.length} keys)`,
  );
row('the first key (the document turns dirty)', firsts);
row('snapshots, while the first whole copy goes to the host', during);
row('snapshots, changes only', after);
row('snapshots paused', paused);
console.log(
  `${label} plain text: first key to the whole snapshot on disk (median): ${median(copied)} ms | goal 16 ms per key`,
);
