// The find bar's match count on a 50 MB text: the time of one slice (what a
// keystroke in the Find field costs at once) and of the whole count, which
// the bar spreads over later turns. Prints one line per figure (median time).
// Run from the repository root:
//   node bench/find-count.bench.mjs
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { translations } from '../scripts/i18n/vite-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const load = async (file) =>
  (await runnerImport(path.join(root, file), { configFile: false, plugins: [translations()], root, logLevel: 'error' }))
    .module;
const { createMatchCounter, COUNT_SLICE } = await load('ui/src/editor/search/match-count.ts');
const { EditorState } = await load('node_modules/@codemirror/state/dist/index.js');
const { SearchQuery } = await load('node_modules/@codemirror/search/dist/index.js');

const SIZE = 50 * 1024 * 1024;
const lines = [];
for (let i = 0, size = 0; size < SIZE; i++) {
  const line = i % 5000 === 0 ? `    needle_${i} = compute(${i})` : `    value_${i} = compute(value_${i - 1}, ${i})`;
  lines.push(line);
  size += line.length + 1;
}
const state = EditorState.create({ doc: lines.join('\n') });

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function measure(label, runs, fn) {
  fn();
  const times = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    result = fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  console.log(`${label}: ${median(times).toFixed(2)} ms (median of ${runs}) -> ${result}`);
}

const queries = {
  'rare word': { search: 'needle' },
  'rare word, matching case': { search: 'needle', caseSensitive: true },
  'rare regular expression': { search: 'needle_\\d+ =', regexp: true },
  'common word (stops at the cap)': { search: 'compute' },
};
for (const [name, config] of Object.entries(queries)) {
  const query = new SearchQuery(config);
  measure(`find count, one slice of ${COUNT_SLICE} characters, ${name}`, 5, () => {
    const list = createMatchCounter(query, state).step();
    return list ? `done, ${list.ranges.length}${list.capped ? '+' : ''}` : 'more to come';
  });
  measure(`find count, whole 50 MB text, ${name}`, 3, () => {
    const counter = createMatchCounter(query, state);
    let list = null;
    let slices = 0;
    while (!(list = counter.step())) slices++;
    return `${list.ranges.length}${list.capped ? '+' : ''} in ${slices + 1} slices`;
  });
}
