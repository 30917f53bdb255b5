// Word counts per document for the status bar. A count is a number of maximal
// runs of non-white-space characters; it is cached until the text changes.

export interface WordCounter {
  wordsFor(docId: string, text: () => string): number;
  forget(docId: string): void;
}

// The same characters as the \s class of JavaScript regular expressions.
function isSpace(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// A plain loop: documents reach 50 MB, where a regular expression's match
// array would cost more than the count itself.
export function countWords(text: string): number {
  let count = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    if (isSpace(text.charCodeAt(i))) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      count++;
    }
  }
  return count;
}

export function createWordCounter(): WordCounter {
  const counts = new Map<string, number>();
  return {
    wordsFor(docId, text) {
      let count = counts.get(docId);
      if (count === undefined) {
        count = countWords(text());
        counts.set(docId, count);
      }
      return count;
    },
    forget(docId) {
      counts.delete(docId);
    },
  };
}
