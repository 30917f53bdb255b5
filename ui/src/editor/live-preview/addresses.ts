// Link and image destinations: which may be opened, which may be loaded, and
// where a picture written next to a document lives on disk.
import { encodePath, fileUrlOf } from '../../base/file-url';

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

const openableSchemes = new Set(['http', 'https', 'mailto']);

/** The destination itself when a click may hand it to the system's opener. */
export function openableUrl(text: string): string | null {
  const scheme = urlScheme(text);
  return scheme !== null && openableSchemes.has(scheme) ? text : null;
}

/** Relative destinations and web or mail links are shown as links; anything else stays raw. */
export function isDecoratableLinkUrl(text: string): boolean {
  const scheme = urlScheme(text);
  return scheme === null || openableSchemes.has(scheme);
}

export type ImageSourceKind = 'local' | 'direct' | 'unsafe';

/** Relative sources are next to the document; file: and script sources are never loaded. */
export function imageSourceKind(source: string): ImageSourceKind {
  const scheme = urlScheme(source);
  if (scheme === null) return 'local';
  return scheme === 'http' || scheme === 'https' || scheme === 'data' ? 'direct' : 'unsafe';
}

export { fileUrlOf };

/**
 * The URL an image is loaded from, or null when it must not or cannot be
 * loaded: web and data sources as written; a relative source resolved
 * against the document's folder, with "?" and "#" taken as parts of file
 * names; nothing for other schemes or for a document without a folder.
 */
export function resolveImageSource(source: string, baseDir: string | null): string | null {
  const trimmed = source.trim();
  const kind = imageSourceKind(trimmed);
  if (kind === 'direct') return trimmed;
  if (kind === 'unsafe' || baseDir === null) return null;
  const base = /[/\\]$/.test(baseDir) ? baseDir : `${baseDir}/`;
  try {
    return new URL(encodePath(trimmed.replace(/\\/g, '/')), fileUrlOf(base)).href;
  } catch {
    return null;
  }
}
