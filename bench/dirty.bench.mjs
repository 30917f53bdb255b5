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
  const figures = await app.exec(`
    const view = window.__tolvaneTest.editorView(document.querySelector('.cm-content'));
    const dirty = () => !document.querySelector('.ne-tab-dirty').hidden;
    const mid = view.state.doc.length >> 1;
    const time = (spec) => { const t = performance.now(); view.dispatch(spec); return performance.now() - t; };
    const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];
    const rows = { insert: [], deleteBack: [], replace: [], replaceBack: [], stringCompare: [] };
    const flags = [];
    const saved = view.state.doc.toString();
    for (let i = 0; i < 15; i++) {
      rows.insert.push(time({ changes: { from: mid, insert: 'x' } }));
      flags.push(dirty());
      rows.deleteBack.push(time({ changes: { from: mid, to: mid + 1 } }));
      flags.push(!dirty());
      rows.replace.push(time({ changes: { from: mid, to: mid + 1, insert: '#' } }));
      flags.push(dirty());
      rows.replaceBack.push(time({ changes: { from: mid, to: mid + 1, insert: saved[mid] } }));
      flags.push(!dirty());
      const t = performance.now();
      void (view.state.doc.toString() === saved);
      rows.stringCompare.push(performance.now() - t);
    }
    return { ms: Object.fromEntries(Object.entries(rows).map(([k, v]) => [k, median(v)])), right: flags.every(Boolean) };`);
  const mb = (bytes / 1048576).toFixed(0);
  for (const [what, ms] of Object.entries(figures.ms)) console.log(`dirty ${mb} MB ${what}: ${ms.toFixed(2)} ms`);
  if (!figures.right) console.log('dirty: the flag did not follow the text');
} finally {
  await app.close();
  await sandbox.remove();
}
