// `.editorconfig` files: which of their settings apply to a file, and what
// they make of its indentation. The files themselves are read by the host
// (the page has no file system of its own); this part only reads their
// text. The Node package for the format reads the disk itself and parses
// through WebAssembly, which a page cannot do, so the format's few rules
// are followed here: sections of globs, later sections and nearer files
// winning, `root = true` ending the search, `unset` removing a setting.

import type { EditorConfigFile, Indentation } from '../base/types';

export type { EditorConfigFile };

interface Section {
  glob: string;
  pairs: Array<[string, string]>;
}

interface ParsedFile {
  root: boolean;
  sections: Section[];
}

/** The preamble's `root` and the sections, keys lower-cased, in file order. */
export function parseEditorConfig(text: string): ParsedFile {
  const parsed: ParsedFile = { root: false, sections: [] };
  let section: Section | null = null;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#') || line.startsWith(';')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      section = { glob: line.slice(1, -1), pairs: [] };
      parsed.sections.push(section);
      continue;
    }
    const eq = line.indexOf('=');
    if (eq <= 0) continue;
    const key = line.slice(0, eq).trim().toLowerCase();
    const value = line.slice(eq + 1).trim();
    if (section) section.pairs.push([key, value]);
    else if (key === 'root') parsed.root = value.toLowerCase() === 'true';
  }
  return parsed;
}

const escapeChar = (ch: string): string => (/[\\^$.*+?()[\]{}|/]/.test(ch) ? `\\${ch}` : ch);

// The end of a brace group starting at `open`, or -1 when it is not closed.
function closingBrace(glob: string, open: number): number {
  let depth = 0;
  for (let i = open; i < glob.length; i++) {
    const ch = glob[i];
    if (ch === '\\') i++;
    else if (ch === '{') depth++;
    else if (ch === '}' && --depth === 0) return i;
  }
  return -1;
}

// The comma-separated parts of a brace group's inside, nested groups kept whole.
function braceParts(inner: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < inner.length; i++) {
    const ch = inner[i];
    if (ch === '\\') i++;
    else if (ch === '{') depth++;
    else if (ch === '}') depth--;
    else if (ch === ',' && depth === 0) {
      parts.push(inner.slice(from, i));
      from = i + 1;
    }
  }
  parts.push(inner.slice(from));
  return parts;
}

interface NumberRange {
  name: string;
  lo: number;
  hi: number;
}

/**
 * A glob of the format as the source of a regular expression over a whole
 * path. Number ranges (`{1..12}`) become named groups, listed in `ranges`
 * to be checked after a match.
 */
function globSource(glob: string, ranges: NumberRange[]): string {
  let out = '';
  for (let i = 0; i < glob.length; i++) {
    const ch = glob[i];
    if (ch === '\\' && i + 1 < glob.length) {
      out += escapeChar(glob[++i]);
    } else if (ch === '*') {
      if (glob[i + 1] === '*') {
        // "**/" also matches no folder at all.
        if (glob[i + 2] === '/') {
          out += '(?:.*/)?';
          i += 2;
        } else {
          out += '.*';
          i++;
        }
      } else {
        out += '[^/]*';
      }
    } else if (ch === '?') {
      out += '[^/]';
    } else if (ch === '[') {
      const close = glob.indexOf(']', i + 1);
      if (close < 0) {
        out += '\\[';
        continue;
      }
      let body = glob.slice(i + 1, close);
      const negated = body.startsWith('!');
      if (negated) body = body.slice(1);
      out += `[${negated ? '^' : ''}${body.replace(/[\\\]^]/g, (c) => `\\${c}`)}]`;
      i = close;
    } else if (ch === '{') {
      const close = closingBrace(glob, i);
      if (close < 0) {
        out += '\\{';
        continue;
      }
      const inner = glob.slice(i + 1, close);
      const range = /^([+-]?\d+)\.\.([+-]?\d+)$/.exec(inner);
      if (range) {
        const [lo, hi] = [Number(range[1]), Number(range[2])].sort((a, b) => a - b);
        const name = `n${ranges.length}`;
        out += `(?<${name}>[+-]?\\d+)`;
        ranges.push({ name, lo, hi });
      } else {
        const parts = braceParts(inner);
        // A group of one is no group: "{a}" is the text itself.
        out +=
          parts.length === 1
            ? `\\{${globSource(inner, ranges)}\\}`
            : `(?:${parts.map((p) => globSource(p, ranges)).join('|')})`;
      }
      i = close;
    } else {
      out += escapeChar(ch);
    }
  }
  return out;
}

/** Whether a section's glob covers a file, given the file's path relative to the config's folder. */
export function globMatches(glob: string, relative: string): boolean {
  // A glob without a slash matches a name in any folder below; one with a
  // slash is anchored at the config's folder.
  const anchored = glob.includes('/');
  const ranges: NumberRange[] = [];
  const body = globSource(anchored && glob.startsWith('/') ? glob.slice(1) : glob, ranges);
  let pattern: RegExp;
  try {
    pattern = new RegExp(`^${anchored ? '' : '(?:.*/)?'}${body}$`);
  } catch {
    return false;
  }
  const found = pattern.exec(relative);
  if (!found) return false;
  return ranges.every(({ name, lo, hi }) => {
    const value = Number(found.groups?.[name]);
    return value >= lo && value <= hi;
  });
}

/**
 * The settings that apply to a file, from its config files nearest first
 * (as the host finds them walking up from the file's folder). Values are
 * lower-cased; `unset` removes what a farther file or earlier section set.
 */
export function settingsFor(path: string, files: readonly EditorConfigFile[]): Record<string, string> {
  const chain: Array<{ dir: string; parsed: ParsedFile }> = [];
  for (const file of files) {
    const parsed = parseEditorConfig(file.text);
    chain.push({ dir: file.dir, parsed });
    if (parsed.root) break;
  }
  const settings: Record<string, string> = {};
  // Farthest first, so that nearer files overwrite.
  for (const { dir, parsed } of chain.reverse()) {
    const prefix = dir.endsWith('/') ? dir : `${dir}/`;
    if (!path.startsWith(prefix)) continue;
    const relative = path.slice(prefix.length);
    for (const section of parsed.sections) {
      if (!globMatches(section.glob, relative)) continue;
      for (const [key, value] of section.pairs) settings[key] = value.toLowerCase();
    }
  }
  for (const key of Object.keys(settings)) if (settings[key] === 'unset') delete settings[key];
  return settings;
}

const positive = (value: string | undefined): number | null => {
  if (value === undefined || !/^\d+$/.test(value)) return null;
  const n = Number(value);
  return n >= 1 && n <= 16 ? n : null;
};

/**
 * An indentation with the settings laid over it: `indent_style`,
 * `indent_size` (a number, or `tab` for the tab width) and `tab_width`
 * (which follows a numeric `indent_size` when it is not given). Null when
 * the settings say nothing about indentation.
 */
export function applySettings(base: Indentation, settings: Readonly<Record<string, string>>): Indentation | null {
  const style = settings.indent_style;
  const tabWidth = positive(settings.tab_width);
  const sizeText = settings.indent_size;
  const size = sizeText === 'tab' ? tabWidth : positive(sizeText);
  if (style !== 'tab' && style !== 'space' && size === null && tabWidth === null) return null;
  const result: Indentation = { ...base };
  if (style === 'tab' || style === 'space') result.style = style;
  const width = tabWidth ?? (sizeText !== 'tab' ? size : null);
  if (width !== null) result.tabWidth = width;
  if (result.style === 'tab') {
    // With tabs, one level is one tab, as wide as the tab width.
    result.size = width ?? size ?? result.tabWidth;
    result.tabWidth = result.size;
  } else if (size !== null) {
    result.size = size;
  } else if (sizeText === 'tab') {
    result.size = result.tabWidth;
  }
  return result;
}
