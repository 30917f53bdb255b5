// The words of one line of Markdown as a reader counts them: markup, link
// and picture addresses, inline code, HTML tags and entities and bare web addresses are
// left out; Chinese and Japanese text counts a word per character; anything
// else is a word when it holds a letter or a digit.

// Inline code: a run of backticks, the shortest text, the same run again.
const CODE_SPAN = /(`+)(?!`)[^]*?(?<!`)\1(?!`)/g;
const IMAGE = /!\[[^\]]*\]\((?:[^()\s]|\([^()]*\))*(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)/g;
// A link's address and title, and a reference label after its text.
const LINK_TARGET = /\]\((?:[^()\s]|\([^()]*\))*(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)|\]\[[^\]]*\]/g;
const FOOTNOTE_REF = /\[\^[^\]]+\]/g;
const AUTOLINK = /<(?:[a-z][a-z0-9+.-]{1,31}:[^\s<>]*|[^\s<>@]+@[^\s<>]+)>/gi;
const BARE_URL = /\b(?:https?:\/\/|www\.)[^\s<]*/gi;
const HTML = /<!--.*?-->|<\/?[a-z][a-z0-9-]*(?:\s[^<>]*)?\/?>/gi;
const ENTITY = /&(?:[a-z][a-z0-9]{1,31}|#[0-9]{1,7}|#x[0-9a-f]{1,6});/gi;
// A link reference definition is all address.
const REFERENCE_DEFINITION = /^ {0,3}\[(?!\^)[^\]]+\]:\s/;
// A list's number and a task's box ("1." and "[x]" hold a letter or digit).
const LINE_MARKUP = /^\s*(?:>\s*)*(?:(?:[-*+]|\d{1,9}[.)])\s+(?:\[[ xX]\]\s+)?)?/;

/** Han, kana and their marks: each character is a word of its own. */
function isIdeographic(code: number): boolean {
  return (
    (code >= 0x3040 && code <= 0x30ff) ||
    (code >= 0x31f0 && code <= 0x31ff) ||
    (code >= 0x3400 && code <= 0x4dbf) ||
    (code >= 0x4e00 && code <= 0x9fff) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xff66 && code <= 0xff9d) ||
    (code >= 0x20000 && code <= 0x3134f) ||
    code === 0x3005
  );
}

const WORDISH = /[\p{L}\p{N}]/u;

function isSpace(code: number): boolean {
  return code <= 0x20 || code === 0x7c || (code >= 0x2000 && code <= 0x200a) || code === 0xa0 || code === 0x3000;
}

/** Words in plain prose: runs holding a letter or digit, and each ideograph. */
export function countProse(text: string): number {
  let count = 0;
  // The run since the last space holds a letter or digit.
  let word = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) {
      // Spaces and the pipes between table cells end a run.
      if (c <= 0x20 || c === 0x7c) {
        if (word) count++;
        word = false;
      } else if (!word && ((c >= 0x30 && c <= 0x39) || ((c | 0x20) >= 0x61 && (c | 0x20) <= 0x7a))) {
        word = true;
      }
      continue;
    }
    const code = c >= 0xd800 && c <= 0xdbff ? text.codePointAt(i)! : c;
    if (code > 0xffff) i++;
    if (isSpace(code)) {
      if (word) count++;
      word = false;
    } else if (code >= 0x3040 && isIdeographic(code)) {
      if (word) count++;
      word = false;
      count++;
    } else if (!word && WORDISH.test(String.fromCodePoint(code))) {
      word = true;
    }
  }
  return word ? count + 1 : count;
}

/** A line of Markdown prose (not inside code or front matter) as its words. */
export function markdownLineWords(line: string): number {
  if (line.length === 0) return 0;
  let start = 0;
  while (line.charCodeAt(start) === 32 || line.charCodeAt(start) === 9) start++;
  const first = line.charCodeAt(start);
  if (first === 91 /* [ */ && line.includes(']:') && REFERENCE_DEFINITION.test(line)) return 0;
  // Only a line that starts with a quote, a list or a task mark pays for the expression.
  const marked = first === 62 || first === 45 || first === 42 || first === 43 || (first >= 48 && first <= 57);
  let text = marked ? line.replace(LINE_MARKUP, '') : line;
  // Only what can hold markup pays for the expressions.
  if (text.includes('`')) text = text.replace(CODE_SPAN, ' ');
  if (text.includes('](') || text.includes('][') || text.includes('[^')) {
    text = text.replace(IMAGE, ' ').replace(LINK_TARGET, ' ').replace(FOOTNOTE_REF, ' ');
  }
  if (text.includes('<')) text = text.replace(AUTOLINK, ' ').replace(HTML, ' ');
  if (text.includes('&')) text = text.replace(ENTITY, ' ');
  if (text.includes('://') || text.includes('www.')) text = text.replace(BARE_URL, ' ');
  return countProse(text);
}
