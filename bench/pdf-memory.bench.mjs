// PDF export of long Markdown through the real app and its save dialog: how
// long until the editor says how it ended, what it said, and the web
// process's peak resident memory meanwhile (goal: under 1.5 GB, or refused
// at once with a way out). Run under Xvfb with a D-Bus session:
//   xvfb-run -a dbus-run-session -- node bench/pdf-memory.bench.mjs
// BENCH_PDF_MB: the sizes in MB, separated by commas (default 2,10).
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { launch, makeSandbox, waitFor, attachDesktop, recordToasts, toasts } from '../tests/e2e/support/app.mjs';
import { editorPid } from '../tests/e2e/support/process.mjs';

const sizes = (process.env.BENCH_PDF_MB ?? '2,10').split(',').map(Number);
const block = (i) =>
  `## Section ${i}\n\nSome *markdown* text with \`code\` and a [link](https://example.org/${i}).\n` +
  'A second line of the same paragraph, to make it a real one.\n\n' +
  `- an item\n- [x] a done task\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n` +
  '```js\nconst answer = compute(42);\n```\n\n> A quoted remark.\n\n';
function markdown(bytes) {
  const parts = [];
  for (let i = 0, size = 0; size < bytes; i++) {
    parts.push(block(i));
    size += parts[i].length;
  }
  return parts.join('');
}

// The editor's web processes' resident memory, in bytes (the largest).
function webRss(editor) {
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(editor)]).toString();
  let most = 0;
  for (const row of out.trim().split('\n')) {
    const [pid, comm] = row.trim().split(/\s+/);
    if (!/WebKitWebProces/.test(comm ?? '')) continue;
    try {
      const kb = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'latin1'))?.[1] ?? 0);
      most = Math.max(most, kb * 1024);
    } catch {
      // Gone meanwhile.
    }
  }
  return most;
}

for (const mb of sizes) {
  const sandbox = await makeSandbox('bench-pdf');
  const file = `${sandbox.files}/doc.md`;
  writeFileSync(file, markdown(mb * 1048576));
  const app = await launch({ sandbox, args: [file] });
  const desktop = await attachDesktop(app);
  try {
    await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden]) .cm-content')`), {
      timeout: 60000,
      what: 'the editor',
    });
    await recordToasts(app);
    const editor = editorPid(app);
    const before = webRss(editor);
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, webRss(editor))), 200);
    await app.exec(`document.querySelector('.ne-overflow').click()`);
    await app.exec(
      `[...document.querySelectorAll('.ne-menu-item')].find((b) => b.textContent === 'Export as PDF...').click()`,
    );
    const t0 = performance.now();
    // Refused at once, or asked where to write.
    const dialog = desktop.dialog('^Export|^Save', 60000).then((d) => ({ d }));
    dialog.catch(() => {});
    const said = waitFor(async () => (await toasts(app))[0], { timeout: 3600000, interval: 250, what: 'the export' });
    const first = await Promise.race([dialog, said.then((s) => ({ s }))]);
    if (first.d) await desktop.typeAndConfirm(first.d, `${sandbox.files}/doc.pdf`);
    const text = first.s ?? (await said);
    const took = performance.now() - t0;
    clearInterval(sampler);
    peak = Math.max(peak, webRss(editor));
    console.log(
      `pdf export of ${mb} MB Markdown: "${text}" after ${(took / 1000).toFixed(1)} s | web process ` +
        `${(before / 1048576).toFixed(0)} MiB before, peak ${(peak / 1048576).toFixed(0)} MiB | goal under 1.5 GB or refused at once`,
    );
  } finally {
    await app.close();
    await sandbox.remove();
  }
}
