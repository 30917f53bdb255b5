// A damaged or foreign prefs.json, or something that is not a file in its
// place: the editor moves it aside whole, says so with its path, starts with
// its defaults (nothing in these cases can be salvaged), and the next change
// writes a whole, valid store file in its exact pretty form.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstat, mkdir, readdir, readFile, readlink, writeFile, symlink } from 'node:fs/promises';
import path from 'node:path';
import { launch, makeSandbox, waitFor } from '../e2e/support/app.mjs';
import { prng, seedFromEnv, report, runCommand } from './support.mjs';

function randomBytes(seed, n) {
  const random = prng(seed);
  const out = Buffer.alloc(n);
  for (let i = 0; i < n; i++) out[i] = Math.floor(random() * 256);
  // A leading brace or bracket could still start something JSON-like.
  out[0] = 0xfe;
  return out;
}

test('a damaged prefs.json is moved aside and told, the defaults apply, and the next change writes a valid file', async () => {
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
      const notice = await waitFor(
        () =>
          app.exec(
            `return [...document.querySelectorAll('.ne-notice-title')].map((t) => t.textContent).find((t) => t.includes('could not be read')) ?? null`,
          ),
        { what: `${name}: the damage told` },
      );
      assert.ok(notice.includes(sandbox.prefsFile), `${name}: the notice names the file: ${notice}`);
      const asides = (await readdir(sandbox.dataDir)).filter((n) => n.startsWith('prefs.json.damaged-'));
      assert.equal(asides.length, 1, `${name}: moved aside once`);
      const aside = path.join(sandbox.dataDir, asides[0]);
      if (Buffer.isBuffer(damaged)) {
        assert.ok((await readFile(aside)).equals(damaged), `${name}: moved aside whole`);
      } else if (name.startsWith('a link')) {
        assert.equal(await readlink(aside), '/dev/zero', `${name}: the link itself moved aside`);
      } else {
        assert.ok((await lstat(aside)).isFIFO(), `${name}: the FIFO itself moved aside`);
      }

      await runCommand(app, 'view.theme');
      await waitFor(async () => (await theme()) === 'ink', { what: `${name}: ink theme` });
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
        'pictureFolder',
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
      report(
        `damaged prefs.json (${name}): moved aside as ${asides[0]}, told, next change wrote ${written.length} bytes`,
      );
    } finally {
      await app?.close();
      await sandbox.remove();
    }
  }
});
