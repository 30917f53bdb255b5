// file: URLs for folders on disk, shared by the two places that show
// pictures next to a document (the live preview and the reading view).

const DRIVE = /^[A-Za-z]:/;

/**
 * The file: URL of a folder path: backslashes become slashes, a drive prefix
 * stays as it is, every segment is percent-encoded as a URI component.
 * "/Users/a b/docs/" gives "file:///Users/a%20b/docs/".
 */
export function fileUrlOf(folder: string): string {
  let rest = folder.replace(/\\/g, '/');
  let drive = '';
  const match = DRIVE.exec(rest);
  if (match) {
    drive = match[0];
    rest = rest.slice(drive.length);
  }
  const encoded = rest
    .split('/')
    .map((segment) => encodeURIComponent(segment))
    .join('/');
  return `file://${drive}${encoded}`;
}
