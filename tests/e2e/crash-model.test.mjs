// A seeded model-based crash test of the real editor: random keys typed
// through the X server into six files (the four UTF forms, Latin-1, CRLF),
// the editor killed with SIGKILL at a random moment, started again and told
// to Restore. Each document must come back with a text it really had no
// more than a second before the kill, at its place among the tabs, and a
// save must write it in the file's own encoding and line endings. Then the
// next round types on. TOLVANE_SEED=N repeats a run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { attachDesktop, editorText, launch, makeSandbox, root, sleep, tabs, waitFor, xdotool } from './support/app.mjs';
import { answerRecovery, recoveryQuestion, storeFile } from './support/recovery.mjs';
import { crash } from './support/process.mjs';
import { prng } from '../faults/support.mjs';

const ROUNDS = 3;
const WINDOW_MS = 1000;

/** A text's bytes in a file's encoding and line endings, as a save writes them. */
function encode(text, { encoding, eol }) {
  const broken = eol === 'crlf' ? text.replace(/\n/g, '\r\n') : text;
  if (encoding === 'latin1') return Buffer.from(broken, 'latin1');
  if (encoding === 'utf-8') return Buffer.from(broken, 'utf8');
  if (encoding === 'utf-8-bom') return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(broken, 'utf8')]);
  const le = Buffer.from(broken, 'utf16le');
  if (encoding === 'utf-16le') return Buffer.concat([Buffer.from([0xff, 0xfe]), le]);
  const be = Buffer.from(le);
  be.swap16();
  return Buffer.concat([Buffer.from([0xfe, 0xff]), be]);
}

const latin1Fixture = path.join(root, 'tests/e2e/fixtures/encodings/latin1-readme.txt');

// Plain text files: no language adds brackets, indentation or list marks to what is typed.
async function documents() {
  return [
    { name: 'utf8.txt', encoding: 'utf-8', eol: 'lf', text: 'plain utf-8\n' },
    { name: 'bom.txt', encoding: 'utf-8-bom', eol: 'lf', text: 'with a mark\n' },
    { name: 'little.txt', encoding: 'utf-16le', eol: 'crlf', text: 'little end\nsecond line\n' },
    { name: 'big.txt', encoding: 'utf-16be', eol: 'lf', text: 'big end\n' },
    { name: 'latin1.txt', encoding: 'latin1', eol: 'lf', text: (await readFile(latin1Fixture)).toString('latin1') },
    { name: 'crlf.txt', encoding: 'utf-8', eol: 'crlf', text: 'one\ntwo\n' },
  ];
}

// ASCII only: xdotool cannot type every other character on this X server; the
// Latin-1 and UTF-16 files bring their own non-ASCII text.
const KEYS = 'abcdefghijklmnopqrstuvwxyz0123456789 ,.';

test('a killed editor gives back every document as it was at most a second before, and saves it in its own form', async () => {
  const seed = Number(process.env.TOLVANE_SEED ?? Date.now() % 100000);
  console.log(`# seed ${seed}`);
  const rand = prng(seed);
  const pick = (n) => Math.floor(rand() * n);
  const sandbox = await makeSandbox('tolvane-crash-model');
  const docs = await documents();
  for (const doc of docs) {
    doc.file = path.join(sandbox.files, doc.name);
    await writeFile(doc.file, encode(doc.text, doc));
  }
  let app = await launch({ sandbox, args: docs.map((d) => d.file) });
  try {
    for (let round = 1; round <= ROUNDS; round++) {
      const desktop = await attachDesktop(app);
      await waitFor(async () => (await tabs(app)).length === docs.length, { what: `round ${round}: every tab` });
      assert.deepEqual(
        (await tabs(app)).map((t) => t.replace(/^>|\*$/g, '')),
        docs.map((d) => d.name),
        `round ${round}: the tabs in their places`,
      );
      // The files of the session are on record (a moment after they open),
      // so that those left clean come back too.
      await waitFor(async () => (await storeFile(sandbox)).session?.files?.length === docs.length, {
        what: 'the session written',
      });
      let active = (await tabs(app)).findIndex((t) => t.startsWith('>'));
      desktop.focusMain();
      // Each document's states in this round: its text and when the key
      // that made it was sent (started and done).
      for (const doc of docs) doc.states = [{ text: doc.text, start: 0, end: 0 }];
      const atEnd = new Set();

      const keys = 15 + pick(50);
      for (let k = 0; k < keys; k++) {
        if (k > 0 && rand() < 0.15) {
          xdotool('key', 'ctrl+Tab');
          active = (active + 1) % docs.length;
          const name = docs[active].name;
          await waitFor(async () => (await tabs(app)).some((t) => t.replace(/\*$/, '') === `>${name}`), {
            what: `${name} active`,
          });
        }
        const doc = docs[active];
        if (!atEnd.has(doc)) {
          xdotool('key', 'ctrl+End');
          atEnd.add(doc);
        }
        const last = doc.states.at(-1).text;
        const roll = rand();
        const start = Date.now();
        let next;
        if (roll < 0.1 && last.length > 0) {
          xdotool('key', 'BackSpace');
          next = last.slice(0, -1);
        } else if (roll < 0.18) {
          xdotool('key', 'Return');
          // The editor's Return keeps the line's indentation, and takes a
          // line of spaces alone along to the new line.
          const line = last.slice(last.lastIndexOf('\n') + 1);
          const indent = /^ */.exec(line)[0];
          next = /\S/.test(line) ? `${last}\n${indent}` : `${last.slice(0, last.length - line.length)}\n${indent}`;
        } else {
          const ch = KEYS[pick(KEYS.length)];
          xdotool('type', '--delay', '0', ch);
          next = last + ch;
        }
        doc.states.push({ text: next, start, end: Date.now() });
      }
      // Sometimes killed in the middle of typing, sometimes after a pause.
      await sleep([0, pick(700), 1500][pick(3)]);
      const killedAt = Date.now();
      await crash(app);

      app = await launch({ sandbox });
      const edited = docs.filter((d) => d.states.length > 1);
      // A question comes unless no snapshot was written in time; the texts
      // below tell whether that was allowed.
      const question = edited.length > 0 ? await recoveryQuestion(8000).catch(() => null) : null;
      if (question) await answerRecovery(question, 'restore');
      await waitFor(async () => (await tabs(app)).length === docs.length, {
        what: `round ${round}: every tab back (question ${question ? 'answered' : 'not seen'})`,
        timeout: 15000,
      }).catch(async (err) => {
        throw new Error(`${err.message}: ${JSON.stringify(await tabs(app))}`);
      });
      const after = await attachDesktop(app);

      // Each document, by Ctrl+Tab from the first, then saved where dirty.
      const shown = await tabs(app);
      assert.deepEqual(
        shown.map((t) => t.replace(/^>|\*$/g, '')),
        docs.map((d) => d.name),
        `round ${round}: restored in their places`,
      );
      active = shown.findIndex((t) => t.startsWith('>'));
      for (let step = 0; step < docs.length; step++) {
        const index = (active + step) % docs.length;
        const doc = docs[index];
        if (step > 0) await after.key('ctrl+Tab');
        await waitFor(async () => (await tabs(app))[index]?.startsWith('>'), { what: `${doc.name} active` });
        const text = await waitFor(async () => await editorText(app), { what: `${doc.name}'s text` });
        const allowed = doc.states.filter((s, i) => (doc.states[i + 1]?.end ?? Infinity) >= killedAt - WINDOW_MS);
        assert.ok(
          allowed.some((s) => s.text === text),
          `round ${round}, seed ${seed}: ${doc.name} came back as ${JSON.stringify(text)}, ` +
            `not one of its texts of the last second: ${JSON.stringify(allowed.map((s) => s.text))}`,
        );
        const dirty = (await tabs(app))[index].endsWith('*');
        assert.equal(
          dirty,
          text !== doc.text,
          `round ${round}: ${doc.name} dirty exactly when its text is not the file's`,
        );
        if (dirty) {
          await after.key('ctrl+s');
          const want = encode(text, doc);
          await waitFor(async () => (await readFile(doc.file)).equals(want), {
            what: `${doc.name} saved in ${doc.encoding} with ${doc.eol}`,
          });
          await waitFor(async () => !(await tabs(app))[index].endsWith('*'), { what: `${doc.name} clean` });
        }
        doc.text = text;
      }
    }
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
