// Line numbers beside a very long wrapped line, on the real editor: a 5 MB
// line of prose and a few short lines after it, the caret sent to the end
// with the keyboard. Each number is drawn level with its own line, read from
// the page's layout; a screenshot goes to tests/artifacts/gutter.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { artifacts, sleep, story, waitFor, waitTabs } from './support/app.mjs';

const WORDS = 'lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ';
const LONG = WORDS.repeat(Math.ceil(5e6 / WORDS.length));

/** How far each short line's number stands from the line itself, in pixels, by line number. */
function offsets(app) {
  return app.exec(`const out = {};
    const lines = [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')];
    const numbers = [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-lineNumbers .cm-gutterElement')];
    for (const [n, text] of [[2, 'second line'], [3, 'third line'], [4, 'fourth line']]) {
      const line = lines.find((l) => l.textContent === text);
      const number = numbers.find((g) => g.textContent === String(n));
      if (line && number) out[n] = Math.round(number.getBoundingClientRect().top - line.getBoundingClientRect().top);
    }
    return out;`);
}

story(
  'line numbers after a 5 MB wrapped line stand level with their lines',
  { name: 'tolvane-gutter', files: { 'long.txt': `${LONG}\nsecond line\nthird line\nfourth line\n` } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>long.txt']);
    for (const round of [1, 2]) {
      await desktop.key('ctrl+End');
      await waitFor(async () => Object.keys(await offsets(app)).length === 3, { what: 'the last lines in view' });
      // Let the editor's measuring settle.
      await sleep(800);
      assert.deepEqual(await offsets(app), { 2: 0, 3: 0, 4: 0 }, `round ${round}`);
      await desktop.key('ctrl+Home');
      await sleep(500);
    }
    await desktop.key('ctrl+End');
    await sleep(800);
    execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'gutter.png')]);
  },
);
