// A large file opened from the recents screen: its first screen shows at
// once, read-only under the top bar's progress mark, while the rest is read;
// then the whole text takes its place and takes keys. A read that fails
// after the first screen was shown takes that screen away and says why.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  launch,
  makeSandbox,
  waitFor,
  attachDesktop,
  clickElement,
  editorText,
  recordToasts,
  waitTabs,
  waitToast,
} from './support/app.mjs';

/** About 45 MB of numbered lines, below the read-only limit. */
function bigText(lines = 640000) {
  const line = (n) => `${String(n).padStart(8, '0')} the quick brown fox jumps over the lazy dog, line after line\n`;
  const out = [];
  for (let n = 0; n < lines; n++) out.push(line(n));
  return out.join('');
}

/**
 * The editor on the recents screen with `file` as its one recent entry, the
 * page writing down what each drawn frame shows (a frame callback runs right
 * before its frame is drawn, so what it sees is in that frame), and the
 * entry clicked.
 */
async function startOnRecents(sandbox, file) {
  await mkdir(path.dirname(sandbox.prefsFile), { recursive: true });
  await writeFile(sandbox.prefsFile, JSON.stringify({ prefs: { recentFiles: [file] } }));
  const app = await launch({ sandbox });
  const desktop = await attachDesktop(app);
  await recordToasts(app);
  await app.exec(`
    const log = (window.__frames = []);
    const frame = () => {
      const busy = document.querySelector('.ne-busy');
      const content = document.querySelector('.cm-editor:not([hidden]) .cm-content');
      const seen = {
        busy: busy.hidden ? null : busy.textContent,
        first: content?.querySelector('.cm-line')?.textContent ?? null,
        editable: content ? content.getAttribute('contenteditable') : null,
        tabs: document.querySelectorAll('.ne-tab').length,
        words: document.querySelector('.ne-words')?.textContent || null,
      };
      if (JSON.stringify(seen) !== JSON.stringify(log.at(-1))) log.push(seen);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`);
  // A real click on the recent entry, through the X server.
  await clickElement(app, desktop, '.ne-recent', 0);
  return { app, desktop };
}

const frames = (app) => app.exec('return window.__frames');

test('a large file shows its first screen read-only under the progress mark, then all of it takes keys and saves exactly', async () => {
  const sandbox = await makeSandbox('tolvane-progress');
  const file = path.join(sandbox.files, 'big.txt');
  const text = bigText();
  await writeFile(file, text);
  const { app, desktop } = await startOnRecents(sandbox, file);
  try {
    const log = await waitFor(
      async () => {
        const l = await frames(app);
        return l.some((f) => f.editable === 'true' && f.busy === null) ? l : null;
      },
      { timeout: 30000, interval: 50, what: 'the whole text, editable, without the mark' },
    );
    await mkdir(artifacts, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(artifacts, 'progress-open.png')]);
    const firstLine = text.slice(0, text.indexOf('\n'));
    const shownAt = log.findIndex((f) => f.first !== null);
    const firstScreen = log[shownAt];
    // The first frame with text already has the top of the file and the mark,
    // and takes no keys yet.
    assert.equal(firstScreen.first, firstLine, JSON.stringify(log));
    assert.match(firstScreen.busy ?? '', /^Opening big\.txt… \d+%$/, JSON.stringify(log));
    assert.equal(firstScreen.editable, 'false');
    // A count of the first screen's words would be wrong: none is shown yet.
    assert.equal(firstScreen.words, null, JSON.stringify(log));
    // From then on the top line never changes, and the editor takes keys
    // only once the mark is gone.
    for (const f of log.slice(shownAt)) {
      assert.equal(f.first, firstLine, JSON.stringify(log));
      if (f.editable === 'true') assert.equal(f.busy, null, JSON.stringify(log));
    }
    assert.equal((await editorText(app)).length, text.length);
    const words = text.split(/\s+/).filter(Boolean).length;
    await waitFor(async () => (await frames(app)).at(-1).words !== null, { what: 'the word count' });
    assert.equal((await frames(app)).at(-1).words, `${words} words`);

    // A key typed lands at the top; the save writes the file's bytes with it.
    await desktop.key('x');
    await waitTabs(app, ['>big.txt*'], 'the edit');
    await desktop.key('ctrl+s');
    await waitTabs(app, ['>big.txt'], 'the save');
    const saved = await readFile(file);
    assert.ok(saved.equals(Buffer.from('x' + text)), `saved ${saved.length} bytes, wanted ${text.length + 1}`);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test('a read that fails after the first screen was shown takes it away and says why', async () => {
  const sandbox = await makeSandbox('tolvane-progress-fail');
  const file = path.join(sandbox.files, 'bad.txt');
  // UTF-8 by its byte-order mark, with a byte UTF-8 never has far past the
  // first screen: only the whole read finds it.
  const body = bigText(400000);
  await writeFile(file, Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(body), Buffer.from([0xff, 0x0a])]));
  const { app } = await startOnRecents(sandbox, file);
  try {
    await waitToast(app, 'Could not open bad.txt: file is not valid UTF-8 or UTF-16 text');
    await waitTabs(app, [], 'the first screen taken away');
    const log = await frames(app);
    const firstScreen = log.find((f) => f.first !== null);
    assert.ok(firstScreen, `a first screen was drawn: ${JSON.stringify(log)}`);
    assert.equal(firstScreen.first, body.slice(0, body.indexOf('\n')));
    assert.match(firstScreen.busy ?? '', /^Opening bad\.txt… \d+%$/);
    assert.equal(firstScreen.editable, 'false');
    await waitFor(async () => (await frames(app)).at(-1).busy === null, { what: 'the mark gone' });
    assert.equal(await app.exec('return document.title'), 'Tolvane');
    assert.equal(await app.exec('return !!document.querySelector(".ne-recent")'), true);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
