// What telling "unsaved" from "back to the saved text" costs on each edit of
// a 10 MB document: an edit and its reversal by hand (which an undo does the
// same way), an equal-length change, and for comparison what comparing the
// whole text as a string would cost per key. Each edit is timed from the
// dispatch to its return, the store's dirty flag included.
// Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/dirty.bench.mjs
// BENCH_BYTES sets another size.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor } from '../tests/e2e/support/app.mjs';

const bytes = Number(process.env.BENCH_BYTES ?? 10 * 1048576);
const line = 'Some plain text with words and numbers 0123456789 in a line of its own\n';
const sandbox = await makeSandbox('bench-dirty');
const file = `${sandbox.files}/big.txt`;
writeFileSync(file, line.repeat(Math.floor(bytes / line.length)));

const app = await launch({ sandbox, args: [file] });
try {
  await waitFor(() => app.exec(`return !!document.querySelector('.cm-content[contenteditable="true"]')`), {
    timeout: 60000,
    what: 'the editor',
  });
  // Pairs of edits, each pair leaving the text as saved; timed in batches,
  // as the page's clock is coarse.
  const figures = await app.exec(`
    const view = window.__tolvaneTest.editorView(document.querySelector('.cm-content'));
    const dirty = () => !document.querySelector('.ne-tab-dirty').hidden;
    const mid = view.state.doc.length >> 1;
    const saved = view.state.doc.toString();
    const back = saved[mid];
    const batch = 50;
    const pairs = {
      'type a key and delete it': [{ changes: { from: mid, insert: 'x' } }, { changes: { from: mid, to: mid + 1 } }],
      'replace a letter and put it back': [
        { changes: { from: mid, to: mid + 1, insert: '#' } },
        { changes: { from: mid, to: mid + 1, insert: back } },
      ],
    };
    let right = true;
    const ms = {};
    for (const [what, [there, home]] of Object.entries(pairs)) {
      const t = performance.now();
      for (let i = 0; i < batch; i++) {
        view.dispatch(there);
        right &&= dirty();
        view.dispatch(home);
        right &&= !dirty();
      }
      ms[what + ', per edit'] = (performance.now() - t) / (2 * batch);
    }
    const t = performance.now();
    for (let i = 0; i < 5; i++) void (view.state.doc.toString() === saved);
    ms['the whole text compared as a string'] = (performance.now() - t) / 5;
    return { ms, right };`);
  const mb = (bytes / 1048576).toFixed(0);
  for (const [what, ms] of Object.entries(figures.ms)) console.log(`dirty ${mb} MB ${what}: ${ms.toFixed(2)} ms`);
  if (!figures.right) console.log('dirty: the flag did not follow the text');
} finally {
  await app.close();
  await sandbox.remove();
}
