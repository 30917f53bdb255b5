// Command- or Control-click on a web or mail link opens it with the system;
// on a link to another file, the editor opens that file.

import type { EditorState } from '@codemirror/state';
import { syntaxTree } from '@codemirror/language';
import { linkTarget, parsedDestination } from '../../base/addresses';

/** The destination of the link at `pos` when it may be opened, else null. */
export function linkUrlAt(state: EditorState, pos: number): string | null {
  const at = Math.max(0, Math.min(pos, state.doc.length));
  const line = state.doc.lineAt(at);
  let url: string | null = null;
  let done = false;
  syntaxTree(state).iterate({
    from: line.from,
    to: line.to,
    enter: (node) => {
      if (done) return false;
      if (node.name !== 'Link' || node.from > at || node.to < at) return undefined;
      done = true;
      const dest = node.node.getChild('URL');
      const written = dest ? parsedDestination(state.doc.sliceString(dest.from, dest.to)) : null;
      const target = written === null ? null : linkTarget(written);
      if (target?.kind === 'external') url = target.url;
      // Another file: the opener tells it from a web address by its form.
      else if (target?.kind === 'file') url = written;
      return false;
    },
  });
  return url;
}
