// How many columns of a monospaced line a text takes: East Asian wide and
// full-width characters and emoji take two, combining marks, joiners and
// variation selectors none, everything else one. Counted per grapheme, so a
// flag or a family emoji built from several code points is still two.

const segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter() : null;

const ZERO_WIDTH = /^[\p{M}\u200b-\u200f\u2060\ufe00-\ufe0f\ufeff]$/u;
const PICTOGRAPHIC = /\p{Extended_Pictographic}/u;

// East Asian wide and full-width blocks (Unicode's EastAsianWidth W and F, by block).
function isWide(code: number): boolean {
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0x303e) ||
    (code >= 0x3041 && code <= 0x33ff) ||
    (code >= 0x3400 && code <= 0x4dbf) ||
    (code >= 0x4e00 && code <= 0x9fff) ||
    (code >= 0xa000 && code <= 0xa4cf) ||
    (code >= 0xa960 && code <= 0xa97f) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    (code >= 0x1f300 && code <= 0x1f64f) ||
    (code >= 0x1f900 && code <= 0x1f9ff) ||
    (code >= 0x20000 && code <= 0x3fffd)
  );
}

function graphemeWidth(cluster: string): number {
  const first = cluster.codePointAt(0) ?? 0;
  if (cluster.length === 1 && first >= 0x20 && first < 0x7f) return 1;
  if (ZERO_WIDTH.test(cluster)) return 0;
  if (isWide(first)) return 2;
  // An emoji shown as a picture: pictographic with the emoji selector or a
  // joiner, or one of the pictographs drawn as emoji by default.
  if (PICTOGRAPHIC.test(cluster) && (cluster.length > 2 || /\ufe0f|\u200d/u.test(cluster) || first >= 0x1f000))
    return 2;
  // Regional indicator pairs (flags).
  if (first >= 0x1f1e6 && first <= 0x1f1ff) return 2;
  return 1;
}

export function displayWidth(text: string): number {
  // Plain ASCII, the usual cell, without the segmenter.
  if (/^[\x20-\x7e]*$/.test(text)) return text.length;
  let width = 0;
  if (segmenter) {
    for (const { segment } of segmenter.segment(text)) width += graphemeWidth(segment);
  } else {
    for (const ch of text) width += graphemeWidth(ch);
  }
  return width;
}
