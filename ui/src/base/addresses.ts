// Link and picture addresses of a Markdown document: one rule for the live
// preview and the reading view. The reading view gets a destination from
// the Markdown parser already unescaped and percent-encoded; the live
// preview reads it as written and brings it to that same form first
// (`parsedDestination`), so both views then decide alike.

import { fileUrlOf } from './file-url';
import { localImageUrl } from './local-image';

/** The scheme of a destination, lower-cased, or null for a relative one. */
export function urlScheme(text: string): string | null {
  const trimmed = text.trim();
  const match = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(trimmed);
  if (!match) return null;
  const scheme = match[1]!;
  // C:\pics or C:/pics is a Windows drive, not a scheme.
  const next = trimmed.charAt(scheme.length + 1);
  if (scheme.length === 1 && (next === '/' || next === '\\')) return null;
  return scheme.toLowerCase();
}

const OPENABLE_SCHEMES = new Set(['http', 'https', 'mailto']);

/** Characters a destination keeps as they are; anything else is percent-encoded. */
const KEPT = /[A-Za-z0-9;/?:@&=+$,\-_.!~*'()#]/;

// A lone surrogate cannot be percent-encoded; it stands for U+FFFD instead.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** Percent-encodes what a URL may not hold, keeping escapes already there. */
function encodeDestination(text: string): string {
  let out = '';
  for (const ch of text.replace(LONE_SURROGATE, '\uFFFD')) {
    if (KEPT.test(ch)) out += ch;
    else if (ch === '%') out += '%';
    else out += encodeURIComponent(ch);
  }
  // A "%" that starts no escape is a percent sign.
  return out.replace(/%(?![0-9A-Fa-f]{2})/g, '%25');
}

/**
 * A link or picture destination as written in the Markdown source, in the
 * form the parser hands the reading view: without angle brackets, with
 * backslash escapes resolved and percent-encoded.
 */
export function parsedDestination(written: string): string {
  let text = written.trim();
  if (text.startsWith('<') && text.endsWith('>')) text = text.slice(1, -1);
  text = text.replace(/\\([!-/:-@[-`{-~])/g, '$1');
  return encodeDestination(text);
}

export type LinkTarget =
  | { kind: 'external'; url: string }
  | { kind: 'anchor'; id: string }
  | { kind: 'file'; path: string; heading: string | null }
  | null;

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text; // a broken escape names the file as written
  }
}

/**
 * What a click on a link does: hand a web or mail address to the system,
 * move to an anchor, open another file (a path, relative to the document's
 * folder unless it begins with a slash, with the heading after `#`), or nothing.
 */
export function linkTarget(destination: string): LinkTarget {
  const text = destination.trim();
  const scheme = urlScheme(text);
  if (scheme !== null) return OPENABLE_SCHEMES.has(scheme) ? { kind: 'external', url: text } : null;
  if (text.startsWith('#')) {
    let id = text.slice(1);
    try {
      id = decodeURIComponent(id);
    } catch {
      // A broken escape names the anchor as written.
    }
    return { kind: 'anchor', id };
  }
  // Network paths ("//host/x") are never opened as files.
  if (text === '' || text.startsWith('//')) return null;
  const hash = text.indexOf('#');
  const path = decoded(hash < 0 ? text : text.slice(0, hash)).replace(/\?.*$/, '');
  if (path === '') return null;
  return { kind: 'file', path, heading: hash < 0 ? null : decoded(text.slice(hash + 1)) || null };
}

/** Whether a link is shown as a link (relative, web or mail); other schemes stay raw text. */
export function isShownLink(destination: string): boolean {
  const scheme = urlScheme(destination);
  return scheme === null || OPENABLE_SCHEMES.has(scheme);
}

/**
 * Where a picture comes from. `web`: a web or data address, loaded as it is;
 * `file`: a picture on disk (a file: URL), relative ones resolved against the
 * document's folder; `no-folder`: a relative picture of a document that has
 * no folder; `refused`: never loaded (other schemes, network paths).
 */
export type PictureAddress =
  { kind: 'web'; url: string } | { kind: 'file'; url: string } | { kind: 'no-folder' } | { kind: 'refused' };

export function pictureAddress(destination: string, baseDir: string | null | undefined): PictureAddress {
  const text = destination.trim();
  if (/^(https?|data):/i.test(text)) return { kind: 'web', url: text };
  // Backslashes separate folders as slashes do (pictures written on Windows).
  const path = text.replace(/%5C/gi, '/').replace(/\\/g, '/');
  if (urlScheme(path) !== null) return { kind: 'refused' };
  // "//host/x.png" (and "\\host\x.png") name another machine.
  if (path.startsWith('//')) return { kind: 'refused' };
  if (!baseDir) return { kind: 'no-folder' };
  const base = /[/\\]$/.test(baseDir) ? baseDir : `${baseDir}/`;
  // On disk "?" and "#" are parts of a file name.
  const relative = path.replace(/\?/g, '%3F').replace(/#/g, '%23');
  let url: URL;
  try {
    url = new URL(relative, fileUrlOf(base));
  } catch {
    return { kind: 'refused' };
  }
  if (url.protocol !== 'file:' || url.host !== '') return { kind: 'refused' };
  return { kind: 'file', url: url.href };
}

/** The address a picture is loaded from, or null when it is not loaded (see `pictureAddress`). */
export function pictureUrl(address: PictureAddress, inHost: boolean): string | null {
  if (address.kind === 'web') return address.url;
  if (address.kind === 'file') return localImageUrl(address.url, inHost);
  return null;
}
