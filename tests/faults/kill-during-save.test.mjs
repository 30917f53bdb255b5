// kill -9 of the editor while it saves a 50 MB document through the page's
// bridge: the target must hold exactly the old or exactly the new bytes, a
// killed save leaves at most its own temporary file, and the next save of the
// same file, by a process with another id, removes it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { watch } from 'node:fs';
import { readFile, writeFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { launch, makeSandbox, withTimeout } from '../e2e/support/app.mjs';
import { crash, editorPid } from '../e2e/support/process.mjs';
import { prng, seedFromEnv, report, tempLeftovers } from './support.mjs';

const RUNS = Number(process.env.TOLVANE_KILL_RUNS ?? 30);
const SIZE = 50 * 1048576;
const NAME = 'big.txt';

// Run i writes a header naming the run, then one letter repeated up to SIZE.
function contentOf(i) {
  const header = `run ${i}\n`;
  const letter = String.fromCharCode(97 + (i % 26));
  return { header, letter };
}

function bytesOf({ header, letter }) {
  const buf = Buffer.alloc(SIZE, letter);
  buf.write(header, 0, 'latin1');
  return buf;
}

// Starts a save of run i's text in the page; resolves with the host's answer,
// or rejects when the editor dies under it.
function startSave(app, file, content) {
  return app.driver.executeAsyncScript(
    `const [file, header, letter, size, done] = arguments;
     const text = header + letter.repeat(size - header.length);
     window.__TOLVANE__.invoke('write_document', { path: file, content: text, encoding: 'utf-8', eol: 'lf' })
       .then(() => done({ ok: true }), (e) => done({ ok: false, error: String(e) }));`,
    file,
    content.header,
    content.letter,
    SIZE,
  );
}

// Resolves with the time at which the temporary file of this save appeared
// (another process's leftover going away is not it).
function isTempName(f) {
  return f.startsWith(`.${NAME}.`) && f.endsWith('.tmp');
}

function watchTemp(dir, pid) {
  let stop;
  const seen = new Promise((resolve) => {
    const w = watch(dir, (_type, filename) => {
      if (isTempName(filename)) {
        w.close();
        resolve({ at: performance.now(), name: filename });
      }
    });
    stop = () => w.close();
  });
  return { seen, stop };
}

let sandbox;
after(async () => {
  await sandbox?.remove();
});

test(`kill -9 at random moments of a 50 MB save (${RUNS} runs)`, async () => {
  const seed = seedFromEnv(20261216);
  const random = prng(seed);
  sandbox = await makeSandbox('tolvane-kill');
  const file = path.join(sandbox.files, NAME);
  let onDisk = bytesOf({ header: 'initial\n', letter: '#' });
  await writeFile(file, onDisk);

  // A first, whole save measures how long the bytes take from the temporary
  // file's creation to the reply: the window the kills are spread over.
  let writeWindow;
  {
    const app = await launch({ sandbox });
    try {
      const content = contentOf(0);
      const temp = watchTemp(sandbox.files, editorPid(app));
      const result = await startSave(app, file, content);
      const replied = performance.now();
      temp.stop();
      assert.equal(result.ok, true, result.error);
      const created = await withTimeout(temp.seen, 1000, 'temporary file event').catch(() => null);
      assert.ok(created, 'the save went through a temporary file');
      onDisk = bytesOf(content);
      assert.ok((await readFile(file)).equals(onDisk));
      assert.deepEqual(tempLeftovers(sandbox.files, NAME), []);
      // From the creation to the reply; the reply's own way back is short.
      writeWindow = Math.max(20, replied - created.at);
    } finally {
      await app.close();
    }
  }

  const counts = { old: 0, new: 0, torn: 0, leftovers: 0 };
  const leftoverSizes = [];
  const known = new Set(); // leftovers of killed saves so far
  const firstTempAfterMs = [];
  for (let i = 1; i <= RUNS; i++) {
    const app = await launch({ sandbox });
    const pid = editorPid(app);
    const content = contentOf(i);
    const expectedNew = bytesOf(content);
    // The window varies from run to run with the disk's flushing: spread
    // the kills well past the measured one so that both outcomes occur. The
    // last run kills as soon as the temporary file is there, so that a
    // leftover is almost certainly left for the final save.
    const delay = i === RUNS ? 0 : random() * 2.5 * writeWindow;
    const temp = watchTemp(sandbox.files, pid);
    const t0 = performance.now();
    const saving = startSave(app, file, content).catch((e) => ({ ok: false, error: String(e) }));
    let created;
    try {
      created = await withTimeout(temp.seen, 60000, `run ${i}: temporary file`);
    } catch (e) {
      temp.stop();
      await crash(app, pid);
      throw e;
    }
    firstTempAfterMs.push(created.at - t0);
    await new Promise((r) => setTimeout(r, delay));
    await crash(app, pid);
    // The pending call fails with the dead session; a connection dropped
    // without an answer may never settle, so it is not waited for long.
    await withTimeout(saving, 3000, 'the interrupted call').catch(() => {});

    const disk = await readFile(file);
    let outcome;
    if (disk.equals(onDisk)) outcome = 'old';
    else if (disk.equals(expectedNew)) outcome = 'new';
    else outcome = 'torn';
    counts[outcome]++;

    // A killed save may leave its hidden temporary file (nothing can prove an
    // older one is ours to remove); nothing else may appear.
    const left = tempLeftovers(sandbox.files, NAME);
    assert.ok(
      left.every((f) => isTempName(f)),
      `run ${i}: only this run's temporary file may be left, found ${left}`,
    );
    const fresh = left.filter((f) => !known.has(f));
    assert.ok(fresh.length <= 1, `run ${i}: one save leaves at most one temporary file, found ${fresh}`);
    if (fresh.length === 1) {
      assert.equal(outcome, 'old', 'a new leftover temporary file means the rename did not happen');
      counts.leftovers++;
      known.add(fresh[0]);
      leftoverSizes.push((await stat(path.join(sandbox.files, fresh[0]))).size);
    }
    assert.notEqual(
      outcome,
      'torn',
      `run ${i} (seed ${seed}, kill ${delay.toFixed(0)} ms after the temporary file): torn file of ${disk.length} bytes`,
    );
    if (outcome === 'new') onDisk = expectedNew;
  }

  report(`kill during save: ${RUNS} runs, ${counts.old} old, ${counts.new} new, ${counts.torn} torn (seed ${seed})`);
  report(
    `kill during save: write window ${writeWindow.toFixed(0)} ms, temporary file after ${Math.min(...firstTempAfterMs).toFixed(0)}-${Math.max(...firstTempAfterMs).toFixed(0)} ms of the call`,
  );
  report(
    `kill during save: ${counts.leftovers} runs left a temporary file (sizes ${leftoverSizes.join(', ') || 'none'})`,
  );

  // A save that runs to its end, by a new process, leaves no temporary file of
  // its own, and touches no earlier one (nothing proves those are its own).
  assert.ok(known.size > 0, 'the last, immediate kill left its temporary file');
  const app = await launch({ sandbox });
  try {
    const content = contentOf(RUNS + 1);
    const result = await startSave(app, file, content);
    assert.equal(result.ok, true, result.error);
    assert.ok((await readFile(file)).equals(bytesOf(content)));
    assert.deepEqual(tempLeftovers(sandbox.files, NAME).sort(), [...known].sort());
    report(`kill during save: a complete save left no temporary file of its own`);
  } finally {
    await app.close();
  }
});
