// file: URLs for folders on disk, shared by the two places that show
// pictures next to a document (the live preview and the reading view).

// A lone surrogate cannot be percent-encoded; it stands for U+FFFD instead.
function encodeSegment(segment: string): string {
  return encodeURIComponent(
    segment.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD'),
  );
}

/** Percent-encodes every "/"-separated segment of a path as a URI component. */
export const encodePath = (path: string): string => path.split('/').map(encodeSegment).join('/');

/**
 * The file: URL of a folder path: backslashes become slashes, a drive prefix
 * (C:) stays as it is, every segment is percent-encoded.
 * "/Users/a b/docs/" gives "file:///Users/a%20b/docs/".
 */
export function fileUrlOf(folder: string): string {
  const slashed = folder.replace(/\\/g, '/');
  const drive = /^[A-Za-z]:/.exec(slashed)?.[0] ?? '';
  return `file://${drive}${encodePath(slashed.slice(drive.length))}`;
}
