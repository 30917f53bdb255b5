// A metadata block at the very top of a Markdown file: "---" on line 1 and
// "---" or "..." within the first hundred lines. The parser knows nothing of
// it and would read a rule or a setext heading there.

import type { Text } from '@codemirror/state';

/** A front matter block must close within this many lines. */
export const frontMatterScanLines = 100;

export function findFrontMatter(doc: Text): { from: number; to: number } | null {
  if (doc.lines < 2 || doc.line(1).text.trim() !== '---') return null;
  const last = Math.min(doc.lines, frontMatterScanLines);
  for (let n = 2; n <= last; n++) {
    const line = doc.line(n);
    const trimmed = line.text.trim();
    if (trimmed === '---' || trimmed === '...') return { from: 0, to: line.to };
  }
  return null;
}
