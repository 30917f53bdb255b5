// Command- or Control-click on a web or mail link opens it with the system.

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
      const target = dest ? linkTarget(parsedDestination(state.doc.sliceString(dest.from, dest.to))) : null;
      if (target?.kind === 'external') url = target.url;
      return false;
    },
  });
  return url;
}
