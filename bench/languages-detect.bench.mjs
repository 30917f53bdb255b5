// Language detection on 50 MB texts: the sample of an opened file, the
// detection of its language, and the untitled-text guess. Prints one line per
// figure (median time per call). Run from the repository root:
//   node bench/languages-detect.bench.mjs
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import { translations } from '../scripts/i18n/vite-plugin.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { module: lang } = await runnerImport(path.join(root, 'ui/src/editor/language-detection.ts'), {
  configFile: false,
  plugins: [translations()],
  root,
  logLevel: 'error',
});
const { sampleLines, detectLanguage, guessCodeLanguage } = lang;

const SIZE = 50 * 1024 * 1024;

// Python-looking code, about 40 bytes a line.
function manyLines() {
  const lines = ['import os', '', 'def main():'];
  let size = 0;
  for (let i = 0; size < SIZE; i++) {
    const line = `    value_${i} = compute(value_${i - 1}, ${i})`;
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join('\n');
}

// Minified JSON on one line.
function oneLine() {
  const parts = [];
  let size = 2;
  for (let i = 0; size < SIZE; i++) {
    const part = `"k${i}":[${i},"v${i}",true]`;
    parts.push(part);
    size += part.length + 1;
  }
  return `{${parts.join(',')}}`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function measure(label, runs, fn) {
  fn(); // warm-up
  const times = [];
  let result;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    result = fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  const shown = typeof result === 'object' && result !== null ? JSON.stringify(result).slice(0, 60) : String(result);
  console.log(`${label}: ${median(times).toFixed(3)} ms (median of ${runs}) -> ${shown}`);
}

const many = manyLines();
const single = oneLine();
const blanks = '-*- x' + ' '.repeat(SIZE - 5);
const mb = (s) => `${(s.length / 1024 / 1024).toFixed(0)} MB`;
const lineCount = many.split('\n').length;

measure(`sampleLines, ${mb(many)} in ${lineCount} lines`, 50, () => sampleLines(many).length);
measure(`sampleLines, ${mb(single)} in one line`, 50, () => sampleLines(single).length);
measure(`detectLanguage of an opened .py file, ${mb(many)}`, 50, () =>
  detectLanguage('/w/big.py', sampleLines(many), {}),
);
measure(`detectLanguage of an extensionless file, ${mb(many)} in ${lineCount} lines`, 50, () =>
  detectLanguage('/w/big', sampleLines(many), {}),
);
measure(`detectLanguage of an extensionless file, ${mb(single)} of JSON in one line`, 3, () =>
  detectLanguage('/w/big', sampleLines(single), {}),
);
measure(`detectLanguage of an extensionless file, ${mb(blanks)} line of "-*- x" and blanks`, 3, () =>
  detectLanguage('/w/big', sampleLines(blanks), {}),
);
measure(`guessCodeLanguage, untitled ${mb(many)} in ${lineCount} lines`, 50, () =>
  guessCodeLanguage({ languageId: 'markdown', hasPath: false, overridden: false, text: many }),
);
measure(`for comparison: splitting the whole ${mb(many)} text at line feeds`, 5, () => many.split('\n').length);
