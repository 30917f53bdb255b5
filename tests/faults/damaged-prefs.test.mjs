// A damaged or foreign prefs.json, or something that is not a file in its
// place: the editor starts with its defaults, says nothing, leaves the file
// alone, and the next change writes a whole, valid store file in its exact
// pretty form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile, symlink, lstat } from 'node:fs/promises';
import { launch, makeSandbox, waitFor } from '../e2e/support/app.mjs';
import { prng, seedFromEnv, report, runCommand, visibleToast } from './support.mjs';

function randomBytes(seed, n) {
  const random = prng(seed);
  const out = Buffer.alloc(n);
  for (let i = 0; i < n; i++) out[i] = Math.floor(random() * 256);
  // A leading brace or bracket could still start something JSON-like.
  out[0] = 0xfe;
  return out;
}

test('a damaged prefs.json gives the defaults silently, and the next change writes a valid file', async () => {
  const seed = seedFromEnv(7);
  const cases = [
    ['half an object', Buffer.from('{\n  "prefs": {\n    "theme": "ink",\n    "fontSize": 18')],
    ['an array', Buffer.from('[]')],
    ['null', Buffer.from('null')],
    ['a number', Buffer.from('1')],
    ['random bytes', randomBytes(seed, 512)],
    // Not files at all: a start that opened these would wait for a writer
    // for good, or read zeros without end.
    ['a FIFO', (file) => execFileSync('mkfifo', [file])],
    ['a link to /dev/zero', (file) => symlink('/dev/zero', file)],
  ];
  for (const [name, damaged] of cases) {
    const sandbox = await makeSandbox('tolvane-prefs');
    let app;
    try {
      await mkdir(sandbox.dataDir, { recursive: true });
      if (typeof damaged === 'function') await damaged(sandbox.prefsFile);
      else await writeFile(sandbox.prefsFile, damaged);
      app = await launch({ sandbox });
      const theme = () => app.exec('return document.documentElement.dataset.theme');
      assert.equal(await theme(), 'night', `${name}: default theme`);
      assert.equal(await visibleToast(app), null, `${name}: no message`);
      if (Buffer.isBuffer(damaged)) {
        assert.ok((await readFile(sandbox.prefsFile)).equals(damaged), `${name}: the file is left alone until a save`);
      }

      await runCommand(app, 'view.theme');
      await waitFor(async () => (await theme()) === 'ink', { what: `${name}: ink theme` });
      // A FIFO or a device is never replaced by a regular file: the setting
      // holds for this run and the odd file is left as it is.
      if (typeof damaged === 'function') {
        assert.ok(!(await lstat(sandbox.prefsFile)).isFile(), `${name}: left as it is`);
        continue;
      }
      const written = await waitFor(
        async () => {
          if (!(await lstat(sandbox.prefsFile)).isFile()) return null;
          const textNow = await readFile(sandbox.prefsFile, 'utf8');
          try {
            return JSON.parse(textNow)?.prefs?.theme === 'ink' ? textNow : null;
          } catch {
            return null;
          }
        },
        { what: `${name}: prefs.json rewritten` },
      );
      const stored = JSON.parse(written);
      assert.equal(typeof stored, 'object');
      assert.ok(!Array.isArray(stored));
      assert.deepEqual(Object.keys(stored.prefs).sort(), [
        'autosave',
        'focus',
        'focusSentence',
        'fontFamily',
        'fontSize',
        'insertSpaces',
        'lineNumbers',
        'math',
        'overrides',
        'readOutline',
        'recentFiles',
        'reopenSession',
        'sessionGoal',
        'spelling',
        'tabSize',
        'theme',
        'typewriter',
        'wrap',
      ]);
      assert.equal(stored.prefs.fontSize, 15, `${name}: nothing of the damaged file survives`);
      // The store's written form: two-space pretty JSON, no final line feed.
      assert.equal(written, JSON.stringify(stored, null, 2));
      assert.equal(await visibleToast(app), null, `${name}: still no message`);
      report(
        `damaged prefs.json (${name}): started night, no toast, next change wrote a valid file of ${written.length} bytes`,
      );
    } finally {
      await app?.close();
      await sandbox.remove();
    }
  }
});
