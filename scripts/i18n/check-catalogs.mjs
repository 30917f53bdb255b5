#!/usr/bin/env node
// Fails when a catalogue's translation does not keep the English
// placeholders (scripts/i18n/placeholders.mjs). Usage: check-catalogs.mjs LL.po...
import { readPo } from './po.mjs';
import { placeholderProblems } from './placeholders.mjs';

let failed = false;
for (const file of process.argv.slice(2)) {
  for (const entry of readPo(file).entries) {
    for (const problem of placeholderProblems(entry)) {
      failed = true;
      const what = entry.ctx ? `${entry.ctx} ("${entry.msgid}")` : `"${entry.msgid}"`;
      console.error(`${file}:${entry.line}: ${what}: ${problem}`);
    }
  }
}
process.exit(failed ? 1 : 0);
