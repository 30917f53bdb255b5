// The status bar's word count on a 10 MB Markdown text: the first count (as
// when the file is shown), a keystroke in a paragraph, one at the start of a
// code fence (which changes what every line below it is), and the selection
// of the whole text; the plain count of the same text beside them. Prints
// one line per figure (median time per call). Run from the repository root:
//   node bench/word-count.bench.mjs
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { translations } from '../scripts/i18n/vite-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const load = async (file) =>
  (await runnerImport(path.join(root, file), { configFile: false, plugins: [translations()], root, logLevel: 'error' }))
    .module;
const { createWordCounter } = await load('ui/src/editor/word-counter.ts');
const { EditorState } = await load('node_modules/@codemirror/state/dist/index.js');

const SIZE = 10 * 1024 * 1024;
const SECTION =
  '## A section\n\nSome *markdown* prose with `code` and a [link](https://example.org/a/b) in it, ' +
  'and more words after it.\n\n```js\nconst x = compute(1, 2);\n```\n\n- an item\n- [x] a task\n\n' +
  '| a | b |\n|---|---|\n| 1 | 2 |\n\n中文的句子。\n\n';
const text = SECTION.repeat(Math.ceil(SIZE / SECTION.length));

function median(times) {
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

function time(label, runs, body) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    body(i);
    times.push(performance.now() - start);
  }
  console.log(`${label}: ${median(times).toFixed(2)} ms`);
}

const state = EditorState.create({ doc: text });
console.log(`text: ${(text.length / 1024 / 1024).toFixed(1)} MB, ${state.doc.lines} lines`);

time('first count, Markdown', 5, (i) => createWordCounter().wordsFor(`d${i}`, () => state.doc, state.doc, true));
time('first count, plain', 5, (i) => createWordCounter().wordsFor(`d${i}`, () => state.doc, state.doc, false));

for (const [label, at, insert] of [
  ['a keystroke in a paragraph, Markdown', text.length >> 1, 'x'],
  ['a keystroke opening a code fence, Markdown', SECTION.length * 10 + SECTION.indexOf('```') + 3, '`'],
]) {
  const counter = createWordCounter();
  let s = state;
  counter.wordsFor('d', () => s.doc, s.doc, true);
  time(label, 21, (i) => {
    const tr = s.update({ changes: { from: at + i, insert } });
    counter.edited('d', s.doc, tr.state.doc, () => NaN, tr.changes);
    s = tr.state;
    counter.wordsFor('d', () => s.doc, s.doc, true);
  });
}

const counter = createWordCounter();
counter.wordsFor('d', () => state.doc, state.doc, true);
time('the whole text selected, Markdown', 5, () =>
  counter.selectionWords('d', state.doc, [{ from: 0, to: state.doc.length }], true),
);
