// A large file opened from the recents screen: the top bar says it is being
// opened, and the page answers, before its text is shown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  launch,
  makeSandbox,
  waitFor,
  attachDesktop,
  editorText,
  waitTabs,
  xdotool,
} from './support/app.mjs';

/** About 50 MB of numbered lines, below the read-only limit. */
function bigText() {
  const line = (n) => `${String(n).padStart(8, '0')} the quick brown fox jumps over the lazy dog, line after line\n`;
  const lines = [];
  for (let n = 0; n < 640000; n++) lines.push(line(n));
  return lines.join('');
}

test('a 50 MB open shows "Opening big.txt…" before the text, and the mark goes once the text is there', async () => {
  const sandbox = await makeSandbox('tolvane-progress');
  const file = path.join(sandbox.files, 'big.txt');
  const text = bigText();
  await writeFile(file, text);
  await mkdir(path.dirname(sandbox.prefsFile), { recursive: true });
  await writeFile(sandbox.prefsFile, JSON.stringify({ prefs: { recentFiles: [file] } }));
  const app = await launch({ sandbox });
  try {
    const desktop = await attachDesktop(app);
    // The page writes down, in order, when the mark shows, when a frame is
    // drawn with it, and when the editor holds text. A frame callback runs
    // right before its frame is drawn: the mark seen there is in that frame.
    await app.exec(`
      const log = (window.__progress = []);
      const busy = document.querySelector('.ne-busy');
      const check = () => {
        const shows = !busy.hidden;
        const last = log.filter((e) => e.kind === 'busy').at(-1);
        if (shows !== (last?.shows ?? false)) log.push({ kind: 'busy', shows, text: busy.textContent });
        const content = document.querySelector('.cm-content');
        if (content && content.textContent.length > 0 && !log.some((e) => e.kind === 'text')) log.push({ kind: 'text' });
      };
      new MutationObserver(check).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      let drawn = false;
      const frame = () => {
        if (busy.hidden) drawn = false;
        else if (!drawn) {
          drawn = true;
          log.push({ kind: 'frame' });
        }
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`);

    // A real click on the recent entry, through the X server.
    const rect = await app.exec(`
      const r = document.querySelector('.ne-recent').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), page: innerHeight };`);
    // The menu bar sits above the page, which fills the rest of the window.
    const geometry = Object.fromEntries(
      xdotool('getwindowgeometry', '--shell', desktop.main)
        .split('\n')
        .map((l) => l.split('=')),
    );
    const top = Number(geometry.HEIGHT) - rect.page;
    desktop.focusMain();
    xdotool('mousemove', '--window', desktop.main, '--sync', String(rect.x), String(top + rect.y));
    xdotool('click', '1');

    // The page answers a script while the read is under way, and shows the mark.
    const shown = await waitFor(
      async () => {
        const log = await app.exec('return window.__progress');
        return log.some((e) => e.kind === 'frame') ? log : null;
      },
      { timeout: 20000, interval: 20, what: 'the progress mark drawn' },
    );
    // The log keeps the order: the mark was drawn before any text arrived,
    // however quickly the open went on to finish.
    const kinds = shown.map((e) => e.kind);
    const textAt = kinds.indexOf('text');
    assert.ok(textAt === -1 || kinds.indexOf('frame') < textAt, `mark drawn before the text: ${kinds.join(', ')}`);
    assert.equal(shown[0].text, 'Opening big.txt…');
    await mkdir(artifacts, { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(artifacts, 'progress-open.png')]);

    await waitTabs(app, ['>big.txt'], 'the big file open');
    await waitFor(async () => (await app.exec('return window.__progress')).some((e) => e.kind === 'text'), {
      timeout: 30000,
      what: 'the text',
    });
    const log = await waitFor(
      async () => {
        const l = await app.exec('return window.__progress');
        return l.filter((e) => e.kind === 'busy').at(-1)?.shows === false ? l : null;
      },
      { timeout: 30000, what: 'the mark gone' },
    );
    assert.deepEqual(
      log.map((e) => e.kind).filter((k) => k !== 'frame'),
      ['busy', 'text', 'busy'],
    );
    assert.equal(await app.exec('return document.querySelector(".ne-busy").hidden'), true);
    assert.equal((await editorText(app)).length, text.length);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
