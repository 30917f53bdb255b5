// What taking another program's change into an open clean document costs:
// a 10 MB file open in the editor, one line in its middle rewritten on disk,
// timed from the write to the new line in the editor (the host's watch, its
// coalescing wait, the stat, the whole read and the page's part), and the
// page's part alone (finding the changed lines and putting them in).
// Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/reload.bench.mjs
// BENCH_BYTES sets another size; BENCH_ROUNDS the number of changes.
import { writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor } from '../tests/e2e/support/app.mjs';

const bytes = Number(process.env.BENCH_BYTES ?? 10 * 1048576);
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const line = 'Some plain text with words and numbers 0123456789 in a line of its own\n';
const count = Math.floor(bytes / line.length);
const sandbox = await makeSandbox('bench-reload');
const file = `${sandbox.files}/big.txt`;
const lines = Array.from({ length: count }, () => line);
writeFileSync(file, lines.join(''));

const app = await launch({ sandbox, args: [file] });
try {
  await waitFor(() => app.exec(`return !!document.querySelector('.cm-content[contenteditable="true"]')`), {
    timeout: 60000,
    what: 'the editor',
  });
  const whole = [];
  for (let round = 1; round <= rounds; round++) {
    const marker = `changed on disk, round ${round}\n`;
    lines[count >> 1] = marker;
    const t = Date.now();
    writeFileSync(file, lines.join(''));
    await waitFor(
      () =>
        app.exec(
          `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-content'));
           return view.state.doc.line(arguments[0]).text === arguments[1];`,
          (count >> 1) + 1,
          marker.trimEnd(),
        ),
      { timeout: 60000, interval: 10, what: `round ${round}` },
    );
    whole.push(Date.now() - t);
  }
  const page = await app.exec(`return performance.getEntriesByName('tolvane:reload-in-place').map((m) => m.duration);`);
  const median = (list) => [...list].sort((x, y) => x - y)[list.length >> 1];
  const mb = (bytes / 1048576).toFixed(0);
  console.log(
    `reload ${mb} MB, one line changed on disk, write to the editor (median of ${rounds}): ${median(whole)} ms`,
  );
  console.log(`reload ${mb} MB, the page's part (median of ${page.length}): ${median(page).toFixed(1)} ms`);
} finally {
  await app.close();
  await sandbox.remove();
}
