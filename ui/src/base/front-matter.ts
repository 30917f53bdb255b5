// A metadata block at the very top of a Markdown file: "---" on line 1 and
// "---" or "..." within the first hundred lines. Markdown itself knows
// nothing of it and would read a rule and a setext heading there; the live
// preview and the reading view both go by this one rule.

/** A front matter block must close within this many lines. */
export const frontMatterScanLines = 100;

/**
 * How many lines the front matter at the top of a text takes, its closing
 * line included, or 0 when the text has none. `lineText(n)` gives line n,
 * counted from 1, of the `lines` there are.
 */
export function frontMatterLines(lines: number, lineText: (n: number) => string): number {
  if (lines < 2 || lineText(1).trim() !== '---') return 0;
  const last = Math.min(lines, frontMatterScanLines);
  for (let n = 2; n <= last; n++) {
    const trimmed = lineText(n).trim();
    if (trimmed === '---' || trimmed === '...') return n;
  }
  return 0;
}
