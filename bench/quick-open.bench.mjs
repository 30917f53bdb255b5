// Quick open on a folder of 100,000 files (500 folders of 200, two levels
// deep): the host's walk for the file list, across the bridge, and what a
// keystroke in the Ctrl+K palette costs once the list is in, from the input
// to the list of matches drawn, for queries of one to a dozen letters; and the
// tree on a single folder of as many entries.
// Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/quick-open.bench.mjs
// BENCH_FILES sets another count.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { attachDesktop, launch, makeSandbox, sleep, waitFor } from '../tests/e2e/support/app.mjs';

const count = Number(process.env.BENCH_FILES ?? 100000);
const sandbox = await makeSandbox('bench-quick-open');
const root = path.join(sandbox.files, 'tree');
const words = ['alpha', 'beta', 'render', 'notes', 'install', 'config', 'parser', 'widget', 'index', 'chapter'];
for (let i = 0; i < count; i++) {
  const dir = path.join(
    root,
    `area-${Math.floor(i / 20000)}`,
    `${words[Math.floor(i / 200) % 10]}-${Math.floor(i / 200)}`,
  );
  if (i % 200 === 0) mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, `${words[i % 10]}_${words[(i >> 3) % 10]}-${i}.md`), '');
}

const app = await launch({ sandbox, args: [root] });
try {
  const desktop = await attachDesktop(app);
  await waitFor(() => app.exec(`return document.querySelectorAll('.ne-tree-row').length > 0`), { what: 'the tree' });
  const walk = [];
  for (let i = 0; i < 3; i++) {
    const t = performance.now();
    const listed = await app.invoke('folder.files', { root });
    walk.push(performance.now() - t);
    if (i === 0) console.log(`quick open: ${listed.files.length} files walked`);
  }
  console.log(`quick open walk of ${count} files, bridge included: ${Math.min(...walk).toFixed(0)} ms (best of 3)`);

  await desktop.key('ctrl+k');
  await waitFor(() => app.exec(`return !!document.querySelector('.ne-palette-overlay:not([hidden]) input')`), {
    what: 'the palette',
  });
  // The list comes in the background after the palette opens.
  await sleep(3000);
  const figures = await app.exec(`
    const input = document.querySelector('.ne-palette-input');
    const queries = ['n', 'no', 'not', 'notes', 'notes_ren', 'cfgwid', 'installbeta-4', 'chapter_chapter-99999', 'area-3/par'];
    const out = {};
    for (const q of queries) {
      const times = [];
      for (let i = 0; i < 5; i++) {
        input.value = q;
        const t = performance.now();
        input.dispatchEvent(new Event('input'));
        times.push(performance.now() - t);
      }
      times.sort((a, b) => a - b);
      out[q] = { ms: times[2], shown: document.querySelectorAll('.ne-palette-option').length,
                 first: document.querySelector('.ne-palette-option')?.textContent ?? '' };
    }
    return out;`);
  for (const [q, { ms, shown, first }] of Object.entries(figures))
    console.log(
      `quick open keystroke "${q}" on ${count} files: ${ms.toFixed(1)} ms (median of 5), ${shown} rows, first ${first}`,
    );
} finally {
  await app.close();
}

// The tree on one folder of as many entries: from the start to its rows on
// screen, and a jump to its end (End in the tree).
const flat = path.join(sandbox.files, 'flat');
mkdirSync(flat);
for (let i = 0; i < count; i++) writeFileSync(path.join(flat, `entry ${i}.md`), '');
const started = performance.now();
const second = await launch({ sandbox, args: [flat] });
try {
  await waitFor(() => second.exec(`return document.querySelectorAll('.ne-tree-row').length > 0`), {
    what: 'the tree',
    timeout: 60000,
  });
  console.log(
    `tree of one folder of ${count} entries: rows on screen ${(performance.now() - started).toFixed(0)} ms after launch`,
  );
  const figures = await second.exec(`
    const scroller = document.querySelector('.ne-tree-scroller');
    scroller.focus();
    const t = performance.now();
    scroller.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    const ms = performance.now() - t;
    return { ms, drawn: document.querySelectorAll('.ne-tree-row').length,
             last: document.querySelector('.ne-tree-row[aria-selected="true"]')?.textContent };`);
  console.log(
    `tree of ${count} entries: End ${figures.ms.toFixed(1)} ms, ${figures.drawn} rows drawn, on ${figures.last}`,
  );
} finally {
  await second.close();
  await sandbox.remove();
}
