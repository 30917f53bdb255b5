#!/usr/bin/env node
// A survey of real files through the running editor: random regular files
// under a folder (/usr by default) are read through the page's platform, the
// road an open takes (document channel, hand-over delivery, the host's
// detection), and each one that opens is written back untouched, in the
// encoding and line-ending form the read reported, to a copy in a temporary
// folder whose bytes are compared with the original's.
//
// It takes long and is run by hand, after a build:
//   node tests/tools/survey-app.mjs [--count 10000] [--seed 1] [--root /usr] [--text] [--out report.txt]
// With --text only files without NUL bytes are chosen (the binary refusal's
// test, made here on the file's bytes), so that every one should open.
// Without a display it starts itself again under Xvfb with a session bus.
import { spawnSync } from 'node:child_process';
import { lstatSync, readFileSync, readdirSync } from 'node:fs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values: options } = parseArgs({
  options: {
    count: { type: 'string', default: '10000' },
    seed: { type: 'string', default: '1' },
    root: { type: 'string', default: '/usr' },
    out: { type: 'string' },
    batch: { type: 'string', default: '40' },
    text: { type: 'boolean', default: false },
  },
});

if (!process.env.DISPLAY) {
  const self = fileURLToPath(import.meta.url);
  const run = spawnSync(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1600x1200x24', 'dbus-run-session', '--', process.execPath, self, ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, NO_AT_BRIDGE: '1', WEBKIT_DISABLE_COMPOSITING_MODE: '1' } },
  );
  process.exit(run.status ?? 1);
}

const { launch } = await import('../e2e/support/app.mjs');
// The fault tests' seeded source, so that a survey can be repeated.
const { prng } = await import('../faults/support.mjs');

// The host's size limit: larger files are refused before a byte is read.
const SIZE_LIMIT = 104857600;

/** Every regular file under a folder, symbolic links not followed. */
function regularFiles(root) {
  const found = [];
  const folders = [root];
  while (folders.length > 0) {
    const folder = folders.pop();
    let entries;
    try {
      entries = readdirSync(folder, { withFileTypes: true });
    } catch {
      continue;
    }
    for (const entry of entries) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) folders.push(full);
      else if (entry.isFile()) found.push(full);
    }
  }
  return found.sort();
}

function pick(files, count, seed, textOnly) {
  const next = prng(seed);
  const order = files.slice();
  for (let i = order.length - 1; i > 0; i--) {
    const j = Math.floor(next() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  const chosen = [];
  let overLimit = 0;
  for (const file of order) {
    if (chosen.length === count) break;
    let size;
    try {
      size = lstatSync(file).size;
    } catch {
      continue;
    }
    if (size > SIZE_LIMIT) overLimit++;
    else if (!textOnly) chosen.push(file);
    else {
      try {
        if (!readFileSync(file).includes(0)) chosen.push(file);
      } catch {
        // unreadable: not chosen
      }
    }
  }
  return { chosen, overLimit };
}

// In the page: reads each file through the platform, writes each one that
// opened back to its copy, and answers what happened (no texts).
const SURVEY_BATCH = `
const [items, done] = arguments;
const hook = window.__tolvaneTest;
(async () => {
  const out = [];
  for (const { file, copy } of items) {
    let read;
    try {
      read = await hook.readDocument(file);
    } catch (e) {
      out.push({ refused: String(e && e.message ? e.message : e) });
      continue;
    }
    const row = { encoding: read.encoding, eol: read.eol, exact: read.exact !== false, mixed: read.mixedEol === true };
    if (row.exact) {
      try {
        await hook.writeDocument(copy, read.content, { encoding: read.encoding, eol: read.eol });
        row.written = true;
      } catch (e) {
        row.writeError = String(e && e.message ? e.message : e);
      }
    }
    out.push(row);
  }
  return out;
})().then(done, (e) => done({ error: String(e) }));`;

function table(rows) {
  const width = Math.max(...rows.map(([k]) => k.length));
  return rows.map(([k, v]) => `  ${k.padEnd(width)}  ${v}`).join('\n');
}

async function main() {
  const count = Number(options.count);
  const seed = Number(options.seed);
  const batch = Number(options.batch);
  const started = Date.now();
  const all = regularFiles(options.root);
  const { chosen, overLimit } = pick(all, count, seed, options.text);
  const work = await mkdtemp(path.join(tmpdir(), 'tolvane-survey-app-'));
  const app = await launch();
  const tally = {
    refused: new Map(),
    opened: 0,
    inexact: 0,
    mixed: 0,
    same: 0,
    mixedDiffers: 0,
    differs: [],
    writeFailures: new Map(),
    encodings: new Map(),
    inexactEncodings: new Map(),
  };
  const bump = (map, key) => map.set(key, (map.get(key) ?? 0) + 1);
  const listed = { refused: new Map(), inexact: [], legacy: [], mixed: [] };
  let handover = false;
  try {
    await app.driver.manage().setTimeouts({ script: 600000 });
    const road = await app.exec(`return {
      hook: typeof window.__tolvaneTest?.readDocument === 'function',
      handover: typeof window.__tolvaneHandover?.take === 'function',
    };`);
    if (!road.hook) throw new Error("the page's test hook does not reach its platform's reads");
    handover = road.handover;
    for (let start = 0; start < chosen.length; start += batch) {
      const items = chosen
        .slice(start, start + batch)
        .map((file, i) => ({ file, copy: path.join(work, `copy-${start + i}`) }));
      const rows = await app.driver.executeAsyncScript(SURVEY_BATCH, items);
      if (!Array.isArray(rows)) throw new Error(`the page failed a batch: ${JSON.stringify(rows)}`);
      for (const [i, row] of rows.entries()) {
        const { file, copy } = items[i];
        if (row.refused !== undefined) {
          // The same refusal names no file; a path in the text is cut off.
          const reason = row.refused.replace(file, '<file>');
          bump(tally.refused, reason);
          if (!listed.refused.has(reason)) listed.refused.set(reason, []);
          if (listed.refused.get(reason).length < 5) listed.refused.get(reason).push(file);
          continue;
        }
        tally.opened++;
        bump(tally.encodings, row.encoding);
        if (row.mixed) {
          tally.mixed++;
          listed.mixed.push(`${row.encoding}\t${row.eol}\t${file}`);
        }
        if (!row.encoding.startsWith('utf-')) listed.legacy.push(`${row.encoding}\t${file}`);
        if (!row.exact) {
          tally.inexact++;
          bump(tally.inexactEncodings, row.encoding);
          listed.inexact.push(`${row.encoding}\t${file}`);
          continue;
        }
        if (row.writeError !== undefined) {
          bump(tally.writeFailures, row.writeError.replace(copy, '<copy>'));
          continue;
        }
        const [original, written] = await Promise.all([readFile(file), readFile(copy)]);
        if (original.equals(written)) tally.same++;
        else if (row.mixed) tally.mixedDiffers++;
        else {
          let at = 0;
          while (at < original.length && original[at] === written[at]) at++;
          tally.differs.push(`${row.encoding}\t${row.eol}\tfirst difference at byte ${at}\t${file}`);
        }
        await rm(copy, { force: true });
      }
      if ((start / batch) % 25 === 0)
        process.stderr.write(`${Math.min(start + batch, chosen.length)}/${chosen.length} files\n`);
    }
  } finally {
    await app.close();
    await app.sandbox.remove();
    await rm(work, { recursive: true, force: true });
  }

  const refusedTotal = [...tally.refused.values()].reduce((a, b) => a + b, 0);
  const sorted = (map) => [...map.entries()].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]));
  const lines = [
    `Survey of files under ${options.root} through the running editor (page platform → document channel → host)`,
    `binary: ${path.relative(process.cwd(), process.env.TOLVANE_BINARY ?? 'build/tolvane')}, ${new Date().toISOString()}, ` +
      `${Math.round((Date.now() - started) / 1000)} s; hand-over delivery ${handover ? 'on' : 'OFF (extension not loaded)'}`,
    `regular files under ${options.root}: ${all.length}; seed ${seed}; chosen ${chosen.length}` +
      `${options.text ? ' without NUL bytes' : ''} ` +
      `(${overLimit} met over the ${SIZE_LIMIT}-byte limit were skipped)`,
    '',
    'Figures',
    table([
      ['refused (all reasons)', refusedTotal],
      ['opened', tally.opened],
      ['  opened read-only (inexact)', tally.inexact],
      ['  mixed line endings', tally.mixed],
      ['written back untouched, identical', tally.same],
      ['written back, mixed line endings made one (expected)', tally.mixedDiffers],
      ['written back, DIFFERING', tally.differs.length],
      ['write-back failures', [...tally.writeFailures.values()].reduce((a, b) => a + b, 0)],
    ]),
    '',
    'Refusals by message',
    tally.refused.size ? table(sorted(tally.refused)) : '  none',
    '',
    'Encodings met (files that opened)',
    table(sorted(tally.encodings)),
    '',
    'Encodings of files opened read-only',
    tally.inexactEncodings.size ? table(sorted(tally.inexactEncodings)) : '  none',
    '',
    'Write-back failures by message',
    tally.writeFailures.size ? table(sorted(tally.writeFailures)) : '  none',
    '',
    'Differing write-backs of files that opened editable with one line-ending style',
    tally.differs.length ? tally.differs.map((d) => `  ${d}`).join('\n') : '  none',
    '',
    'Files opened read-only',
    listed.inexact.length ? listed.inexact.map((d) => `  ${d}`).join('\n') : '  none',
    '',
    'Files opened in a legacy encoding',
    listed.legacy.length ? listed.legacy.map((d) => `  ${d}`).join('\n') : '  none',
    '',
    'Files with mixed line endings (encoding, style a save writes)',
    listed.mixed.length ? listed.mixed.map((d) => `  ${d}`).join('\n') : '  none',
    '',
    'Examples of refusals (up to five a message)',
    ...[...listed.refused.entries()].flatMap(([reason, files]) => [`  ${reason}`, ...files.map((f) => `    ${f}`)]),
    '',
  ];
  const report = lines.join('\n');
  if (options.out) await writeFile(options.out, report);
  process.stdout.write(report);
}

await main();
// WebDriver's client keeps sockets open a moment; the survey is done.
process.exit(0);
