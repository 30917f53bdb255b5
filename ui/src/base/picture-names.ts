// Pictures put into a Markdown document: the folder beside it they go into,
// the names they get, and the link written for them.

export const DEFAULT_PICTURE_FOLDER = 'assets';

const PICTURE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'avif', 'bmp']);

// Characters a link destination takes without brackets or escapes.
const SAFE_SEGMENT = /^[\p{L}\p{N}_.-]+$/u;

/**
 * A folder relative to the document, in plain segments ("assets",
 * "img/shots"), or '' for the document's own folder: never absolute, never
 * climbing out, nothing hidden.
 */
export function isPictureFolder(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  if (value === '') return true;
  if (value.length > 64) return false;
  return value.split('/').every((segment) => SAFE_SEGMENT.test(segment) && !segment.startsWith('.'));
}

export function isPicturePath(path: string): boolean {
  const dot = path.lastIndexOf('.');
  return dot > path.lastIndexOf('/') && PICTURE_EXTENSIONS.has(path.slice(dot + 1).toLowerCase());
}

/** A name part cut down to the characters a link takes as they are. */
function plainPart(text: string): string {
  const plain = text
    .replace(/[^\p{L}\p{N}_.-]+/gu, '-')
    .replace(/^[.-]+|-+$/g, '')
    .slice(0, 80);
  return plain || 'picture';
}

const two = (n: number) => String(n).padStart(2, '0');

/** "notes-20270105-142233.png" for a picture pasted into notes.md at that time. */
export function pastedPictureName(documentName: string, at: Date): string {
  const dot = documentName.lastIndexOf('.');
  const stem = plainPart(dot > 0 ? documentName.slice(0, dot) : documentName);
  const date = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  const time = `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
  return `${stem}-${date}-${time}.png`;
}

/** A dropped file keeps its own name, in characters a link takes. */
export function droppedPictureName(path: string): string {
  const name = path.slice(path.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return `${plainPart(name.slice(0, dot))}.${name.slice(dot + 1).toLowerCase()}`;
}

/** The link to a picture saved under folder, relative to the document. */
export function pictureLink(folder: string, name: string): string {
  return `![](${folder ? `${folder}/` : ''}${name})`;
}
