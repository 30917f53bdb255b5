// Whole-application figures, each beside its floor: start-up (exec → data-ready)
// against a minimal WebKit page, opening 1/10/50 MB files (command line →
// editable editor), memory of the process tree, and the page weight at start.
// Run under Xvfb with a D-Bus session: scripts/bench does that.
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { brotliCompressSync } from 'node:zlib';
import { launch, makeSandbox, root, waitFor } from '../tests/e2e/support/app.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const line = (name, value, unit, floorName, floor) =>
  console.log(
    `${name}: ${value.toFixed(0)} ${unit}` +
      (floor === undefined ? '' : ` | ${floorName}: ${floor.toFixed(0)} ${unit} | ratio ${(value / floor).toFixed(2)}`),
  );

async function floorStartup() {
  const t0 = Date.now();
  const p = spawn(path.join(root, 'build/bench/minimal_webview'), [], { stdio: ['ignore', 'pipe', 'ignore'] });
  const out = await new Promise((resolve) => {
    let s = '';
    p.stdout.on('data', (d) => {
      s += d;
      if (s.includes('\n')) resolve(s);
    });
  });
  await new Promise((r) => p.on('exit', r));
  return Number(out.match(/loaded (\d+)/)[1]) - t0;
}

async function readyTime(app) {
  return app.exec(`const m = performance.getEntriesByName('tolvane:data-ready')[0];
    return performance.timeOrigin + (m ? m.startTime : performance.now());`);
}

async function ourStartup() {
  const sandbox = await makeSandbox('bench');
  const t0 = Date.now();
  const app = await launch({ sandbox, waitReady: false });
  await waitFor(() => app.exec('return document.documentElement.dataset.ready === "true"'), {
    interval: 5,
    timeout: 30000,
  });
  const t = (await readyTime(app)) - t0;
  await app.close();
  await sandbox.remove();
  return t;
}

function descendants(pid) {
  const all = readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const d of all) {
    try {
      parent.set(Number(d), Number(readFileSync(`/proc/${d}/stat`, 'utf8').split(') ')[1].split(' ')[1]));
    } catch {}
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) for (const [c, p] of parent) if (p === out[i]) out.push(c);
  return out;
}

function memory(pids) {
  let pss = 0,
    rss = 0;
  for (const pid of pids) {
    try {
      const s = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      pss += Number(s.match(/^Pss:\s+(\d+)/m)[1]);
      rss += Number(s.match(/^Rss:\s+(\d+)/m)[1]);
    } catch {}
  }
  return { pss: pss / 1024, rss: rss / 1024 };
}

async function floorMemory() {
  const p = spawn(path.join(root, 'build/bench/minimal_webview'), ['--stay'], { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((resolve) => p.stdout.on('data', resolve));
  await new Promise((r) => setTimeout(r, 1500));
  const m = memory(descendants(p.pid));
  p.kill('SIGKILL');
  return m;
}

function makeFile(dir, mb) {
  const file = path.join(dir, `big-${mb}.txt`);
  const lineText = 'The quick brown fox jumps over the lazy dog 0123456789 abcdefghij\n';
  writeFileSync(file, lineText.repeat(Math.ceil((mb * 1048576) / lineText.length)).slice(0, mb * 1048576));
  return file;
}

const editable = `const c = document.querySelector('.cm-editor .cm-content');
  return !!c && c.getAttribute('contenteditable') === 'true' && c.textContent.length > 0;`;

async function openTime(mb) {
  const sandbox = await makeSandbox('bench-open');
  const file = makeFile(sandbox.files, mb);
  const t0 = Date.now();
  const app = await launch({ sandbox, args: [file], waitReady: false });
  await waitFor(() => app.exec(editable), { interval: 10, timeout: 60000, what: `editable ${mb} MB` });
  const t = Date.now() - t0;
  let mem;
  if (mb === 1) {
    await new Promise((r) => setTimeout(r, 1500));
    const driverPid = app.driverProc.pid;
    const tolvane = descendants(driverPid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'tolvane';
      } catch {
        return false;
      }
    });
    mem = memory(descendants(tolvane));
  }
  await app.close();
  await sandbox.remove();
  return { t, mem };
}

async function pageWeight() {
  const sandbox = await makeSandbox('bench-weight');
  const app = await launch({ sandbox });
  const names = (await app.invoke('automation.servedPaths')).map((p) => `tolvane://app${p}`);
  await app.close();
  await sandbox.remove();
  const dist = path.join(root, 'build/ui-dist');
  let raw = 0,
    packed = 0;
  const chunks = [];
  for (const url of names) {
    const rel = new URL(url).pathname;
    const file = path.join(dist, rel === '/' ? 'index.html' : rel);
    if (!/\.(js|css|html)$/.test(file)) continue;
    try {
      statSync(file);
    } catch {
      continue;
    }
    const bytes = readFileSync(file);
    raw += bytes.length;
    packed += brotliCompressSync(bytes).length;
    chunks.push(rel);
  }
  return { raw, packed, chunks };
}

const floors = [],
  ours = [];
for (let i = 0; i < runs; i++) {
  floors.push(await floorStartup());
  ours.push(await ourStartup());
}
line('start-up, exec to data-ready (median)', median(ours), 'ms', 'minimal WebKit page', median(floors));

const floorMem = await floorMemory();
for (const mb of [1, 10, 50]) {
  const times = [];
  let mem;
  for (let i = 0; i < (mb === 50 ? Math.min(runs, 3) : runs); i++) {
    const r = await openTime(mb);
    times.push(r.t);
    mem ??= r.mem;
  }
  line(`open ${mb} MB, command line to editable (median)`, median(times), 'ms', 'start-up', median(ours));
  if (mem) {
    line('memory with a 1 MB file open, PSS', mem.pss, 'MiB', 'minimal WebKit page', floorMem.pss);
    line('memory with a 1 MB file open, RSS', mem.rss, 'MiB', 'minimal WebKit page', floorMem.rss);
  }
}

const w = await pageWeight();
console.log(
  `page weight at start: ${(w.packed / 1024).toFixed(1)} KiB brotli, ${(w.raw / 1024).toFixed(1)} KiB uncompressed | goal: 200 KiB compressed`,
);
console.log(`chunks loaded at start: ${w.chunks.join(' ')}`);
