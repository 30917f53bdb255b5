// How a document's language is chosen: from the user's override, the file
// name, the first line (interpreter), a vim or emacs modeline, or the content;
// and the lookups by id, extension, interpreter and name that it uses.
import { languageRegistry, type LanguageEntry } from './language-registry';

export type DetectionConfidence = 'override' | 'filename' | 'extension' | 'shebang' | 'modeline' | 'heuristic' | 'none';

export interface DetectionResult {
  id: string;
  confidence: DetectionConfidence;
}

// Tables derived from the registry

const byId = new Map<string, LanguageEntry>();
const byExtension = new Map<string, LanguageEntry>();
const byFilename = new Map<string, LanguageEntry>(); // lower-cased name -> first entry
for (const lang of languageRegistry) {
  byId.set(lang.id, lang);
  for (const ext of lang.exts) if (!byExtension.has(ext)) byExtension.set(ext, lang);
  for (const file of lang.filenames) {
    const key = file.toLowerCase();
    if (!byFilename.has(key)) byFilename.set(key, lang);
  }
}

/** Extensions the open dialogs accept: every registry extension plus `txt`,
 *  which names no language. Sorted by character code. */
export const openableExtensions: readonly string[] = Object.freeze([...new Set([...byExtension.keys(), 'txt'])].sort());
const openableSet = new Set(openableExtensions);

// ---------------------------------------------------------------------------
// Lookups

export function languageById(id: string): LanguageEntry | null {
  return byId.get(id) ?? null;
}

export function languageByExtension(ext: string): LanguageEntry | null {
  const key = (ext.startsWith('.') ? ext.slice(1) : ext).toLowerCase();
  return byExtension.get(key) ?? null;
}

/** The first entry (registry order) whose interpreters include the name, or
 *  the name without a trailing version ("python3.11" also tries "python"). */
export function languageByInterpreter(name: string): LanguageEntry | null {
  const full = name.toLowerCase();
  const bare = full.replace(/[\d.]+$/, '');
  if (!full) return null;
  for (const lang of languageRegistry) {
    for (const shebang of lang.shebangs) {
      const s = shebang.toLowerCase();
      if (s === full || s === bare) return lang;
    }
  }
  return null;
}

/** A name from a modeline: an id, an interpreter, an extension or a display
 *  name ("c#"). Fence aliases are deliberately not consulted. */
export function languageByModelineName(name: string): LanguageEntry | null {
  const key = name.toLowerCase();
  return (
    languageById(key) ??
    languageByInterpreter(key) ??
    languageByExtension(key) ??
    languageRegistry.find((lang) => lang.name.toLowerCase() === key) ??
    null
  );
}

// Text after the last "/" or "\".
function baseNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

// Extension of a base name; none for "name", ".npmrc" and "notes.".
function extensionOf(base: string): string | null {
  const dot = base.lastIndexOf('.');
  if (dot <= 0 || dot === base.length - 1) return null;
  return base.slice(dot + 1);
}

/** Whether a file of this name may be opened: known file names, names without
 *  an extension, and names whose extension is openable. */
export function isOpenableName(name: string): boolean {
  const lower = name.toLowerCase();
  if (byFilename.has(lower)) return true;
  const ext = extensionOf(lower);
  return ext === null || openableSet.has(ext);
}

// ---------------------------------------------------------------------------
// Detection

/** The interpreter named by a `#!` line; `env` is looked through, skipping
 *  its options ("#!/usr/bin/env -S deno run" gives "deno"). */
export function interpreterOf(firstLine: string): string | null {
  const line = (firstLine.startsWith('\uFEFF') ? firstLine.slice(1) : firstLine).trimStart();
  if (!line.startsWith('#!')) return null;
  const words = line
    .slice(2)
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '');
  if (words.length === 0) return null;
  let program = baseNameOf(words[0]);
  if (program === 'env') {
    const next = words.slice(1).find((w) => !w.startsWith('-'));
    if (next === undefined) return null;
    program = baseNameOf(next);
  }
  return program === '' ? null : program;
}

const VIM_LINE = /(?:^|\s)(?:vim?|ex):\s*(.*)$/i;
const VIM_TYPE = /(?:ft|filetype|syntax)\s*=\s*([\w+#-]+)/i;
// The text between two "-*-" marks, trimmed. Same matches as the plain form
// /-\*-\s*(.+?)\s*-\*-/, but linear: the plain form retries the trailing
// white space at every position and takes seconds on a line with tens of
// thousands of blanks. Here the leading white space is taken atomically
// (lookahead plus back-reference) and the text is built from
// blanks-then-visible pieces, so it ends in a visible character. The second
// branch is the plain form's case of blanks only between the marks, which
// gives an empty name.
const EMACS_LINE =
  /-\*-(?:(?=(\s*))\1((?:[^\S\n\r\u2028\u2029]*\S)+?)\s*-\*-|(?=[\n\r\u2028\u2029]*[^\S\n\r\u2028\u2029])(?=(\s*))\3-\*-)/;
const EMACS_MODE = /mode:\s*([\w+#-]+)/i;

function modelineOfLine(line: string): string | null {
  const vim = VIM_LINE.exec(line);
  if (vim) {
    const type = VIM_TYPE.exec(vim[1]);
    if (type) return type[1];
  }
  const emacs = EMACS_LINE.exec(line);
  if (emacs) {
    const text = emacs[2] ?? '';
    const named = EMACS_MODE.exec(text);
    if (named) return named[1];
    if (!text.includes(':') && !text.includes(';')) return text;
  }
  return null;
}

/** The language name of a vim or emacs modeline among the first five and
 *  the last five lines. */
export function modelineName(lines: readonly string[]): string | null {
  const head = lines.slice(0, 5);
  const tail = lines.slice(Math.max(0, lines.length - 5));
  for (const line of [...head, ...tail]) {
    const name = modelineOfLine(line);
    if (name !== null) return name;
  }
  return null;
}

const INI_SECTION = /^\s*\[[^\]\n]+\]\s*$/;
const INI_KEY = /^\s*[^#;[\]=\s][^=\n]*=[^\n]*$/;
const SQL_START = /^(?:select|insert|update|delete|create|alter|drop|with)\b/i;
const SQL_WORD = /\b(?:from|into|table|set|where|values)\b/i;

/** The language the text looks like, from a few telltale signs. */
export function contentHeuristic(lines: readonly string[]): string | null {
  let joined = lines.join('\n');
  if (joined.startsWith('\uFEFF')) joined = joined.slice(1);
  const text = joined.trim();
  if (text === '') return null;
  const lower = text.toLowerCase();
  if (lower.startsWith('<!doctype html') || lower.startsWith('<html')) return 'html';
  if (lower.startsWith('<?php')) return 'php';
  if (lower.includes('package main') && lower.includes('func ')) return 'go';
  if (lower.includes('def ') && lower.includes('import ')) return 'python';
  if (lower.includes('fn main(')) return 'rust';
  if ((text.startsWith('{') || text.startsWith('[')) && parsesAsJson(text)) return 'json';
  const textLines = text.split('\n');
  if (textLines.some((l) => INI_SECTION.test(l)) && textLines.some((l) => INI_KEY.test(l))) return 'ini';
  if (lower.includes('use std::')) return 'rust';
  if (SQL_START.test(text) && SQL_WORD.test(text)) return 'sql';
  return null;
}

function parsesAsJson(text: string): boolean {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
}

/** The detection sample of a text: its first five lines and, when it has
 *  more than five, its last five. Only the two ends of the text are
 *  scanned, so a huge text costs no more than a small one. */
export function sampleLines(text: string): string[] {
  const lines: string[] = [];
  let start = 0;
  while (lines.length < 5) {
    const nl = text.indexOf('\n', start);
    if (nl < 0) {
      lines.push(text.slice(start));
      return lines;
    }
    lines.push(text.slice(start, nl));
    start = nl + 1;
  }
  // At least five line feeds, hence more than five lines: add the last five.
  let cut = text.length;
  for (let i = 0; i < 5; i++) cut = text.lastIndexOf('\n', cut - 1);
  return lines.concat(text.slice(cut + 1).split('\n'));
}

/** Chooses a document's language. The first step that finds one decides:
 *  override, file name, extension, interpreter, modeline, content. */
export function detectLanguage(
  path: string,
  lines: readonly string[],
  overrides?: Readonly<Record<string, string>> | null,
): DetectionResult {
  if (overrides && Object.hasOwn(overrides, path)) {
    return { id: overrides[path], confidence: 'override' };
  }
  const base = baseNameOf(path);
  if (base !== '') {
    const named = byFilename.get(base.toLowerCase());
    if (named) return { id: named.id, confidence: 'filename' };
    const ext = extensionOf(base);
    const byExt = ext === null ? null : languageByExtension(ext);
    if (byExt) return { id: byExt.id, confidence: 'extension' };
  }
  const first = lines[0];
  if (typeof first === 'string' && first !== '') {
    const interpreter = interpreterOf(first);
    const lang = interpreter === null ? null : languageByInterpreter(interpreter);
    if (lang) return { id: lang.id, confidence: 'shebang' };
  }
  const modeline = modelineName(lines);
  if (modeline !== null) {
    const lang = languageByModelineName(modeline);
    if (lang) return { id: lang.id, confidence: 'modeline' };
  }
  const guessed = contentHeuristic(lines);
  if (guessed !== null) return { id: guessed, confidence: 'heuristic' };
  return { id: 'plaintext', confidence: 'none' };
}

export interface CodeGuessInput {
  languageId: string;
  hasPath: boolean;
  overridden: boolean;
  text: string;
}

/** For an untitled Markdown document whose text looks like code: the code's
 *  language, judged by content alone on the first 20 non-blank lines. */
export function guessCodeLanguage(doc: CodeGuessInput): string | null {
  if (doc.hasPath || doc.overridden || doc.languageId !== 'markdown') return null;
  const lines: string[] = [];
  const text = doc.text;
  let start = 0;
  // Walk the text line by line and stop at the 20th non-blank line, so a
  // long document is not split as a whole.
  while (lines.length < 20 && start <= text.length) {
    let nl = text.indexOf('\n', start);
    if (nl < 0) nl = text.length;
    const line = text.slice(start, nl);
    if (line.trim() !== '') lines.push(line);
    start = nl + 1;
  }
  const result = detectLanguage('', lines);
  return result.confidence === 'heuristic' ? result.id : null;
}
