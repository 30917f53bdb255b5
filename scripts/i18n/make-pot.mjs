#!/usr/bin/env node
// Makes the translation template from the files po/POTFILES names: xgettext
// over the host's C++ (_(), N_(), C_(), ngettext()), the desktop entry and
// the AppStream metainfo, and the page's strings table read by
// strings-table.mjs. Usage: make-pot.mjs SOURCE_DIR OUT.pot
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { extractStrings, stringsTemplate } from './strings-table.mjs';

const [sourceDir, out] = process.argv.slice(2);
if (!sourceDir || !out) {
  console.error('usage: make-pot.mjs SOURCE_DIR OUT.pot');
  process.exit(2);
}
const files = readFileSync(path.join(sourceDir, 'po', 'POTFILES'), 'utf8')
  .split('\n')
  .map((l) => l.replace(/#.*/, '').trim())
  .filter(Boolean);
const potHeader = [
  'msgid ""',
  'msgstr ""',
  '"Content-Type: text/plain; charset=UTF-8\\n"',
  '"Content-Transfer-Encoding: 8bit\\n"',
].join('\n');

// Labels of menu-table rows ({K::Item, "id", "label", ...}) and menu titles
// ({"_File", kFile}) written without N_(), as template entries.
function menuLabels(source, file) {
  const out = [];
  const rows = /\{K::\w+,\s*"[^"]*",\s*("(?:[^"\\]|\\.)*")|\{("(?:[^"\\]|\\.)*"),\s*k[A-Z]\w*\}/g;
  for (const m of source.matchAll(rows)) {
    const literal = m[1] ?? m[2];
    const text = literal
      .slice(1, -1)
      .replace(/\\u([0-9a-fA-F]{4})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)))
      .replace(/\\(.)/g, '$1');
    if (!text) continue;
    const line = source.slice(0, m.index).split('\n').length;
    out.push(`#: ${file}:${line}\nmsgid ${JSON.stringify(text)}\nmsgstr ""`);
  }
  return out;
}

const work = mkdtempSync(path.join(tmpdir(), 'tolvane-pot-'));
const common = [
  '--from-code=UTF-8',
  '--package-name=tolvane',
  '--msgid-bugs-address=The Tolvane developers',
  '--add-comments=TRANSLATORS:',
];
const parts = [];
const run = (args) => execFileSync('xgettext', args, { cwd: sourceDir, stdio: ['ignore', 'inherit', 'inherit'] });
try {
  const cxx = files.filter((f) => /\.(cpp|hpp|h|cc)$/.test(f));
  if (cxx.length) {
    const pot = path.join(work, 'host.pot');
    const keys = ['-k_', '-kN_', '-kC_:1c,2', '-kNC_:1c,2', '-kngettext:1,2', '-kg_dngettext:2,3'];
    run([...common, '--language=C++', ...keys, '-o', pot, ...cxx]);
    parts.push(pot);
  }
  // The menu table's labels are all shown through _(), so a row added
  // without its N_() mark is taken into the template as well.
  const unmarked = cxx.flatMap((f) => menuLabels(readFileSync(path.join(sourceDir, f), 'utf8'), f));
  if (unmarked.length) {
    const pot = path.join(work, 'menus.pot');
    writeFileSync(pot, `${potHeader}\n\n${unmarked.join('\n\n')}\n`);
    parts.push(pot);
  }
  files
    .filter((f) => /\.(desktop|xml)(\.in)?$/.test(f))
    .forEach((f, i) => {
      const pot = path.join(work, `asset${i}.pot`);
      run([...common, ...(f.includes('.desktop') ? ['--language=Desktop'] : []), '-o', pot, f]);
      parts.push(pot);
    });
  for (const f of files.filter((name) => name.endsWith('.ts'))) {
    const entries = extractStrings(readFileSync(path.join(sourceDir, f), 'utf8'), f);
    const pot = path.join(work, `page${parts.length}.pot`);
    writeFileSync(pot, `${potHeader}\n\n${stringsTemplate(entries, f)}\n`);
    parts.push(pot);
  }
  // xgettext writes nothing for a file without messages.
  const existing = parts.filter((p) => {
    try {
      readFileSync(p);
      return true;
    } catch {
      return false;
    }
  });
  execFileSync('msgcat', ['--use-first', '--sort-by-file', '-o', out, ...existing], { stdio: 'inherit' });
} finally {
  rmSync(work, { recursive: true, force: true });
}
