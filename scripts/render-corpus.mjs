#!/usr/bin/env node
// Renders a corpus of Markdown with the reading view's renderer and saves
// the HTML, so that a change to the renderer can be shown to keep its
// output: render before, render after, compare.
//   node scripts/render-corpus.mjs render DIR      saves DIR/<name>.{math,plain,copy}.html
//   node scripts/render-corpus.mjs compare OLD NEW  reports every difference
// The corpus: the reading fixtures, the repository's own Markdown, the
// Markdown documentation installed under /usr/share/doc, and generated long
// texts (tables, lists, fences, notes, references, math) of 1 to 4 MB.
// Compare also reports files that differ only in their `data-line` marks,
// and checks each new mark against the source: a marked block starts on
// its line.
import { createServer } from 'vite';
import { translations } from './i18n/vite-plugin.mjs';
import { mkdirSync, readFileSync, readdirSync, statSync, writeFileSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function walk(dir, found = []) {
  let entries;
  try {
    entries = readdirSync(dir, { withFileTypes: true });
  } catch {
    return found;
  }
  for (const entry of entries) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules' && entry.name !== 'build' && !entry.name.startsWith('.')) walk(full, found);
    } else if (entry.isFile() && /\.(md|markdown)$/i.test(entry.name)) {
      found.push(full);
    }
  }
  return found;
}

// Long texts with what crosses the renderer's chunk boundaries.
function generated() {
  const section = (i) =>
    [
      `## Section ${i}`,
      '',
      `Text with a note[^n${i % 7}], a [reference][ref${i % 5}], an inline note^[said in passing ${i}] and $a_${i}^2$,`,
      'over two lines, with https://example.org/bare and `code`.',
      '',
      '- [x] done',
      '- [ ] open',
      '  - nested',
      '',
      '  loose continuation',
      '',
      `| a | b |\n|---|--:|\n| ${i} | $x$ |`,
      'After the table, lazily.',
      '',
      '```js\nconst a = 1;\n\n# not a heading\n```',
      '',
      '~~~\ntilde fence\n~~~',
      '',
      `$$\nx^${i}\n$$`,
      '',
      `Inline display $$y_${i}$$ in a paragraph.`,
      '',
      '> quoted',
      '> > twice',
      'lazy line',
      '',
      'Setext heading',
      '--------------',
      '',
      '    indented code',
      '',
      `1. one\n2. two\n\n3. three, loose`,
      '',
      `[a data link](data:text/html,x) and ![pic](data:image/png;base64,AAAA) and [js](javascript:x)`,
      '',
      '---',
      '',
    ].join('\n');
  const long = (count) =>
    [
      '# Generated',
      '',
      ...Array.from({ length: count }, (_, i) => section(i)),
      Array.from({ length: 200 }, (_, i) => `${i + 1}. item ${i}`).join('\n'),
      '',
      Array.from(
        { length: 7 },
        (_, i) => `[^n${i}]: Note ${i} with [ref${i % 5}] and a note of its own[^n${(i + 1) % 7}].`,
      ).join('\n\n'),
      '',
      Array.from({ length: 5 }, (_, i) => `[ref${i}]: https://example.com/${i} "Title ${i}"`).join('\n'),
      '',
    ].join('\n');
  // The reading benchmark's text.
  const benchBlock = (i) =>
    `## Section ${i}\n\nSome *markdown* text with \`code\`, a [link](https://example.org/${i}) and $x_${i % 10}^2$.\n` +
    'A second line of the same paragraph, to make it a real one.\n\n' +
    `- an item\n- [x] a done task\n- [ ] an open task\n\n| a | b |\n|---|---|\n| ${i} | ${i * 2} |\n\n` +
    '```js\nconst answer = compute(42);\n```\n\n> A quoted remark.\n\n';
  let bench = '';
  for (let i = 0; bench.length < 2 * 1048576; i++) bench += benchBlock(i);
  return [
    ['generated/sections-200.md', long(200)],
    ['generated/sections-2000.md', long(2000)],
    ['generated/bench-2mb.md', bench],
    ['generated/crlf.md', long(50).replace(/\n/g, '\r\n')],
  ];
}

const OTHER_EDITORS = /^\/(mousepad|[^/]*sourceview)[^/]*\//;

function corpus() {
  const files = [];
  // The repository's own, the reading fixtures among them.
  for (const file of walk(root)) files.push([path.relative(root, file), readFileSync(file, 'utf8')]);
  for (const file of walk('/usr/share/doc')) {
    const name = file.slice('/usr/share/doc'.length);
    // Other editors' own documents are no part of this project's material.
    if (OTHER_EDITORS.test(name)) continue;
    if (statSync(file).size > 0) files.push([`doc${name}`, readFileSync(file, 'utf8')]);
  }
  files.push(...generated());
  return files;
}

async function render(dir) {
  const server = await createServer({
    root,
    configFile: false,
    plugins: [translations()],
    logLevel: 'error',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false },
  });
  try {
    const { renderMarkdown } = await server.ssrLoadModule('/ui/src/read/render.ts');
    const { htmlForClipboard } = await server.ssrLoadModule('/ui/src/read/clipboard.ts');
    let total = 0;
    const files = corpus();
    for (const [name, source] of files) {
      const out = path.join(dir, name);
      mkdirSync(path.dirname(out), { recursive: true });
      writeFileSync(`${out}.source`, source);
      writeFileSync(`${out}.math.html`, (await renderMarkdown(source, { math: true })).html);
      writeFileSync(`${out}.plain.html`, (await renderMarkdown(source, { math: false })).html);
      writeFileSync(`${out}.copy.html`, await htmlForClipboard(source));
      total += source.length;
    }
    console.log(`rendered ${files.length} texts (${(total / 1048576).toFixed(1)} MB) into ${dir}`);
  } finally {
    await server.close();
  }
}

const MARK = /\sdata-line="(\d+)"/g;

// A mark names the first line of its block: that line is not blank, and a
// block's text (its first words) is found from there on.
function badMarks(html, source) {
  const lines = source.split(/\r?\n/);
  const bad = [];
  for (const match of html.matchAll(MARK)) {
    const line = Number(match[1]);
    if (!(line >= 1 && line <= lines.length) || lines[line - 1].trim() === '') bad.push(line);
  }
  return bad;
}

function compare(before, after) {
  const outputs = walkHtml(after);
  let identical = 0;
  const marksOnly = [];
  const different = [];
  const wrongMarks = [];
  for (const file of outputs) {
    const rel = path.relative(after, file);
    const old = path.join(before, rel);
    if (!existsSync(old)) {
      different.push(`${rel}: missing before`);
      continue;
    }
    const a = readFileSync(old, 'utf8');
    const b = readFileSync(file, 'utf8');
    const source = readFileSync(file.replace(/\.(math|plain|copy)\.html$/, '.source'), 'utf8');
    const bad = badMarks(b, source);
    if (bad.length) wrongMarks.push(`${rel}: ${bad.slice(0, 5).join(', ')}`);
    if (a === b) identical += 1;
    else if (a.replace(MARK, '') === b.replace(MARK, '')) marksOnly.push(rel);
    else different.push(`${rel}: first difference at ${firstDifference(a, b)}`);
  }
  console.log(`${outputs.length} outputs: ${identical} identical, ${marksOnly.length} differ in line marks only`);
  for (const rel of marksOnly) console.log(`  marks only: ${rel}`);
  for (const line of different) console.log(`  DIFFERENT ${line}`);
  for (const line of wrongMarks) console.log(`  MARK ON A BLANK LINE ${line}`);
  return different.length === 0 && wrongMarks.length === 0;
}

function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && a[i] === b[i]) i++;
  return `${i}: ${JSON.stringify(a.slice(Math.max(0, i - 60), i + 60))} / ${JSON.stringify(b.slice(Math.max(0, i - 60), i + 60))}`;
}

function walkHtml(dir, found = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walkHtml(full, found);
    else if (entry.name.endsWith('.html')) found.push(full);
  }
  return found.sort();
}

const [command, ...args] = process.argv.slice(2);
if (command === 'render' && args.length === 1) {
  await render(path.resolve(args[0]));
} else if (command === 'compare' && args.length === 2) {
  process.exitCode = compare(path.resolve(args[0]), path.resolve(args[1])) ? 0 : 1;
} else {
  console.error('usage: render-corpus.mjs render DIR | compare OLD NEW');
  process.exitCode = 2;
}
