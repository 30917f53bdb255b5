// Many documents at once: 50 Python sources of 100 KB from the command line
// (launch → the last one's text visible, and the PSS of the process tree a
// moment later), 1,000 and 2,000 files of 10 KB (launch → every tab there and
// the last one's text visible), and a start that restores a session of 30
// files against a start with one file (launch → the active file's text
// visible). The screen-based figures beside the peers are in bench/screen.sh
// (SCREEN_ROWS=many).
// Run under Xvfb with a D-Bus session:
//   xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- node bench/many.bench.mjs
// BENCH_RUNS sets the runs per figure (3), BENCH_COUNTS the large counts ("1000,2000").
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launch, makeSandbox, sleep, waitFor } from '../tests/e2e/support/app.mjs';
import { pythonSource } from './python-source.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const counts = (process.env.BENCH_COUNTS ?? '1000,2000').split(',').map(Number).filter(Boolean);
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

function makeFiles(dir, count, bytes) {
  const files = [];
  for (let i = 0; i < count; i++) {
    const name = `module_${String(i).padStart(4, '0')}.py`;
    const file = path.join(dir, name);
    writeFileSync(file, pythonSource(name, bytes));
    files.push(file);
  }
  return files;
}

function descendants(pid) {
  const parent = new Map();
  for (const d of readdirSync('/proc').filter((x) => /^\d+$/.test(x))) {
    try {
      parent.set(Number(d), Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [c, p] of parent) if (p === out[i]) out.push(c);
  return out;
}

function pssOf(app) {
  const tolvane = descendants(app.driverProc.pid).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'tolvane';
    } catch {
      return false;
    }
  });
  let kib = 0;
  for (const pid of descendants(tolvane)) {
    try {
      kib += Number(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m)[1]);
    } catch {}
  }
  return kib / 1024;
}

// The active editor shows the first line of `name`, and `tabs` tabs are up.
const shows = `const [name, tabs] = arguments;
  const line = [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')].slice(0, 3).map((l) => l.textContent);
  return document.querySelectorAll('.ne-tab').length === tabs && line.includes('# ' + name);`;

async function openAll(files, { pss = false, sandbox } = {}) {
  sandbox ??= await makeSandbox('bench-many');
  const last = path.basename(files[files.length - 1]);
  const t0 = Date.now();
  const app = await launch({ sandbox, args: files, waitReady: false });
  try {
    await waitFor(() => app.exec(shows, last, files.length), { interval: 20, timeout: 600000, what: last });
    const t = Date.now() - t0;
    let mem;
    if (pss) {
      await sleep(2000);
      mem = pssOf(app);
    }
    return { t, mem, app, sandbox };
  } catch (e) {
    await app.close();
    throw e;
  }
}

async function closeAll({ app, sandbox }, keep = false) {
  await app.close();
  if (!keep) await sandbox.remove();
}

{
  const sandbox = await makeSandbox('bench-many-files');
  const files = makeFiles(sandbox.files, 50, 100 * 1024);
  const times = [];
  const mems = [];
  for (let i = 0; i < runs; i++) {
    const r = await openAll(files, { pss: true });
    times.push(r.t);
    mems.push(r.mem);
    await closeAll(r);
  }
  console.log(`50 files of 100 KB, launch to the last one's text visible (median of ${runs}): ${median(times)} ms`);
  console.log(`PSS with 50 files of 100 KB open (median of ${runs}): ${median(mems).toFixed(0)} MiB`);
  await sandbox.remove();
}

const byCount = new Map();
for (const count of counts) {
  const sandbox = await makeSandbox('bench-many-files');
  const files = makeFiles(sandbox.files, count, 10 * 1024);
  const times = [];
  for (let i = 0; i < Math.min(runs, 2); i++) {
    const r = await openAll(files);
    times.push(r.t);
    await closeAll(r);
  }
  byCount.set(count, median(times));
  const ratio =
    byCount.has(1000) && count !== 1000 ? ` | ${(median(times) / byCount.get(1000)).toFixed(2)}× 1,000` : '';
  console.log(
    `${count} files of 10 KB, launch to every tab and the last one's text visible: ${median(times)} ms${ratio}`,
  );
  await sandbox.remove();
}

// A session of 30 files, recorded by a first run, brought back by a start
// without arguments; the active file is the last one.
{
  const sandbox = await makeSandbox('bench-many-session');
  const files = makeFiles(sandbox.files, 30, 100 * 1024);
  const first = await openAll(files, { sandbox });
  // The session is written a moment after the last change.
  await sleep(2500);
  await closeAll(first, true);
  const one = await makeSandbox('bench-one-file');
  const single = makeFiles(one.files, 1, 100 * 1024);
  const last = path.basename(files[files.length - 1]);
  const restored = [];
  const single1 = [];
  for (let i = 0; i < runs; i++) {
    const r = await openAll(single, { sandbox: one });
    single1.push(r.t);
    await closeAll(r, true);
    const t0 = Date.now();
    const app = await launch({ sandbox, waitReady: false });
    await waitFor(() => app.exec(shows, last, 30), { interval: 20, timeout: 120000, what: 'the session' });
    restored.push(Date.now() - t0);
    await app.close();
  }
  console.log(
    `start with a session of 30 files, launch to the active one's text visible: ${median(restored)} ms | start with one file: ${median(single1)} ms | ratio ${(median(restored) / median(single1)).toFixed(2)}`,
  );
  await one.remove();
  await sandbox.remove();
}
