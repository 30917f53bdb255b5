// A reader for gettext catalogues (.po and .pot), enough for the build's
// checks and for the page's tables: entries with their context, plural
// forms, flags and whether they are translated.
import { readFileSync } from 'node:fs';

function unquote(text) {
  return text.slice(1, -1).replace(/\\(.)/g, (_, c) => ({ n: '\n', t: '\t', r: '\r' })[c] ?? c);
}

/** { header: Map, entries: { ctx?, msgid, plural?, msgstr: string[], flags: string[], comments: string[], line }[] } */
export function parsePo(text) {
  const entries = [];
  let entry = null;
  let field = null;
  let flags = [];
  let comments = [];
  const finish = () => {
    if (entry && entry.msgid !== undefined) entries.push(entry);
    entry = null;
    field = null;
  };
  const lines = text.split(/\r?\n/);
  lines.forEach((raw, index) => {
    const line = raw.trim();
    if (line === '') return finish();
    if (line.startsWith('#~')) return;
    if (line.startsWith('#,')) {
      if (entry && entry.msgid !== undefined) finish();
      flags.push(
        ...line
          .slice(2)
          .split(',')
          .map((f) => f.trim())
          .filter(Boolean),
      );
      return;
    }
    if (line.startsWith('#')) {
      if (entry && entry.msgid !== undefined) finish();
      if (line.startsWith('#.')) comments.push(line.slice(2).trim());
      return;
    }
    const head = /^(msgctxt|msgid_plural|msgid|msgstr(?:\[(\d+)\])?)\s+(".*")$/.exec(line);
    if (head) {
      if (
        !entry ||
        (head[1] === 'msgctxt' && entry.msgid !== undefined) ||
        (head[1] === 'msgid' && entry.msgid !== undefined)
      ) {
        finish();
        entry = { msgstr: [], flags, comments, line: index + 1 };
        flags = [];
        comments = [];
      }
      const value = unquote(head[3]);
      if (head[1] === 'msgctxt') field = ['ctx'];
      else if (head[1] === 'msgid') field = ['msgid'];
      else if (head[1] === 'msgid_plural') field = ['plural'];
      else field = ['msgstr', Number(head[2] ?? 0)];
      if (field[0] === 'msgstr') entry.msgstr[field[1]] = value;
      else entry[field[0]] = value;
      return;
    }
    if (line.startsWith('"') && entry && field) {
      const value = unquote(line);
      if (field[0] === 'msgstr') entry.msgstr[field[1]] += value;
      else entry[field[0]] += value;
      return;
    }
    throw new Error(`line ${index + 1}: cannot read "${line}"`);
  });
  finish();
  const headerEntry = entries.find((e) => e.msgid === '' && e.ctx === undefined);
  const header = new Map();
  for (const row of (headerEntry?.msgstr[0] ?? '').split('\n')) {
    const colon = row.indexOf(':');
    if (colon > 0) header.set(row.slice(0, colon).trim(), row.slice(colon + 1).trim());
  }
  return { header, entries: entries.filter((e) => e !== headerEntry) };
}

export function readPo(file) {
  try {
    return parsePo(readFileSync(file, 'utf8'));
  } catch (error) {
    throw new Error(`${file}: ${error.message}`);
  }
}

/** Whether an entry has a translation to use (fuzzy ones are not used). */
export function isTranslated(entry) {
  return !entry.flags.includes('fuzzy') && entry.msgstr.length > 0 && entry.msgstr.every((s) => s !== '');
}

/** The plural expression of a catalogue's Plural-Forms header, checked to be arithmetic on n only. */
export function pluralExpression(header) {
  const forms = header.get('Plural-Forms') ?? 'nplurals=2; plural=(n != 1);';
  const found = /nplurals\s*=\s*(\d+)\s*;\s*plural\s*=\s*([^;]+);?/.exec(forms);
  if (!found) throw new Error(`unreadable Plural-Forms: ${forms}`);
  const expression = found[2].trim();
  if (!/^[n0-9\s()?:<>=!&|%+\-*/]+$/.test(expression)) throw new Error(`Plural-Forms is not arithmetic on n: ${forms}`);
  return { count: Number(found[1]), expression };
}

/** The catalogues the project ships, from po/LINGUAS. */
export function linguas(text) {
  return text
    .split('\n')
    .map((l) => l.replace(/#.*/, '').trim())
    .flatMap((l) => l.split(/\s+/))
    .filter(Boolean);
}
