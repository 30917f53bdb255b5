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
const work = mkdtempSync(path.join(tmpdir(), 'tolvane-pot-'));
const common = ['--from-code=UTF-8', '--package-name=tolvane', '--msgid-bugs-address=The Tolvane developers', '--add-comments=TRANSLATORS:'];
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
  files
    .filter((f) => /\.(desktop|xml)(\.in)?$/.test(f))
    .forEach((f, i) => {
      const pot = path.join(work, `asset${i}.pot`);
      run([...common, ...(f.includes('.desktop') ? ['--language=Desktop'] : []), '-o', pot, f]);
      parts.push(pot);
    });
  for (const f of files.filter((name) => name.endsWith('.ts'))) {
    const entries = extractStrings(readFileSync(path.join(sourceDir, f), 'utf8'), f);
    const header = [
      'msgid ""',
      'msgstr ""',
      '"Content-Type: text/plain; charset=UTF-8\\n"',
      '"Content-Transfer-Encoding: 8bit\\n"',
    ].join('\n');
    const pot = path.join(work, `page${parts.length}.pot`);
    writeFileSync(pot, `${header}\n\n${stringsTemplate(entries, f)}\n`);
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
