// The page's translation tables, made at build time from the catalogues in
// po/ (those po/LINGUAS names): for each language its plural function and the
// translated texts of the strings table, by their path. Only entries with a
// context (the strings table's) are the page's; untranslated and fuzzy ones
// are left out, so the page shows the English.
//
// A text that takes values is stored as pieces, the values by their place
// among the function's parameters: `Could not save ${name}: ${reason}` is
// ["Could not save ", 0, ": ", 1]; a plural is { n: the count's place,
// f: the forms' pieces }. The pieces survive the minifier renaming the
// parameters, and the page never parses a template.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { isTranslated, linguas, pluralExpression, readPo } from './po.mjs';
import { extractStrings } from './strings-table.mjs';

function pieces(text, params) {
  const out = [];
  let last = 0;
  for (const m of text.matchAll(/\$\{(\w+)\}/g)) {
    const at = params.indexOf(m[1]);
    if (at < 0) continue;
    if (m.index > last) out.push(text.slice(last, m.index));
    out.push(at);
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push(text.slice(last));
  return out;
}

export function pageCatalogsModule(poDir, stringsFile) {
  const table = new Map(extractStrings(readFileSync(stringsFile, 'utf8')).map((e) => [e.ctx, e]));
  const languages = linguas(readFileSync(path.join(poDir, 'LINGUAS'), 'utf8'));
  const rows = languages.map((language) => {
    const po = readPo(path.join(poDir, `${language}.po`));
    const { expression } = pluralExpression(po.header);
    const messages = {};
    for (const entry of po.entries) {
      const english = table.get(entry.ctx ?? '');
      if (!english || !isTranslated(entry) || english.msgid !== entry.msgid) continue;
      if ((english.plural === undefined) !== (entry.plural === undefined)) continue;
      if (english.plural !== undefined) {
        const n = english.params.indexOf(english.count);
        messages[entry.ctx] = { n, f: entry.msgstr.map((form) => pieces(form, english.params)) };
      } else if (english.params.length) messages[entry.ctx] = pieces(entry.msgstr[0], english.params);
      else messages[entry.ctx] = entry.msgstr[0];
    }
    return `  ${JSON.stringify(language)}: { plural: (n) => Number(${expression}), messages: ${JSON.stringify(messages)} },`;
  });
  return `export const catalogs = {\n${rows.join('\n')}\n};\n`;
}
