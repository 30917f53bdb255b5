// Pictures next to a document are file: URLs, which the desktop page (served
// from its own scheme) may not load. The host serves readable image files
// under one path of the page's own origin instead; this maps one to the other.

/** Path prefix of the host's image route, on the page's own origin. */
export const LOCAL_IMAGE_ROUTE = '/local-image';

/**
 * The URL under which the desktop host serves the image behind a `file://`
 * URL, keeping the URL's percent-encoded path as it is. Any other URL is
 * returned unchanged, and so is everything when `inHost` is false (a plain
 * browser loads what it can by itself).
 */
export function localImageUrl(url: string, inHost: boolean): string {
  if (!inHost || !url.startsWith('file://')) return url;
  let path = url.slice('file://'.length);
  // file://localhost/x is the same file as file:///x
  if (path.startsWith('localhost/')) path = path.slice('localhost'.length);
  if (!path.startsWith('/')) return url;
  return `tolvane://app${LOCAL_IMAGE_ROUTE}${path}`;
}
