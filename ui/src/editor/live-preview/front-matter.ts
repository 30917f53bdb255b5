// The front matter block of a Markdown document in the editor, by the rule
// the reading view follows too.

import type { Text } from '@codemirror/state';
import { frontMatterLines } from '../../base/front-matter';

export function findFrontMatter(doc: Text): { from: number; to: number } | null {
  const lines = frontMatterLines(doc.lines, (n) => doc.line(n).text);
  return lines > 0 ? { from: 0, to: doc.line(lines).to } : null;
}
