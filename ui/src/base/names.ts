// Names of files as the interface shows them, and the text of a failure.

import { strings } from './strings';

// A URL scheme followed by "://": a letter, then letters, digits, "+", "." or "-".
const URL_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;

function hasUrlScheme(path: string): boolean {
  return URL_SCHEME.test(path);
}

/** The last non-empty piece of a path or URL, without a URL's query or fragment; '' when none. */
export function baseName(path: string): string {
  let rest = path;
  if (hasUrlScheme(rest)) {
    const cut = rest.search(/[?#]/);
    if (cut >= 0) rest = rest.slice(0, cut);
  }
  const pieces = rest.split(/[/\\]/);
  for (let i = pieces.length - 1; i >= 0; i--) {
    if (pieces[i] !== '') return pieces[i];
  }
  return '';
}

/** `baseName`, percent-decoded for URLs (content URIs from a phone's picker carry %20 and the like). */
export function displayName(path: string): string {
  const base = baseName(path);
  if (!hasUrlScheme(path)) return base;
  try {
    return decodeURIComponent(base);
  } catch {
    return base;
  }
}

/**
 * Long work the user stopped (Escape): nothing came of it, and nothing
 * failed. Those that started it say so in their own words.
 */
export class WorkStopped extends Error {
  constructor() {
    super(strings.documents.renderStopped);
    this.name = 'WorkStopped';
  }
}

/** The text shown for a failure: an error's message, or the text form of anything else (host failures are plain text). */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The folder of a document's path: none without a path or separator, "/"
 * when the only separator is the first character, else the text before the
 * last "/" or "\".
 */
export function folderOf(path: string | null | undefined): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return null;
  if (cut === 0) return '/';
  return path.slice(0, cut);
}
