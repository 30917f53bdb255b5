// What focus mode keeps bright: the caret's paragraph, or its sentence.

import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { paragraphAt, sentenceAt } from '../../src/editor/focus-mode';

/** The bright part of a text whose caret is marked "|". */
function bright(marked: string, unit: 'paragraph' | 'sentence'): string {
  const pos = marked.indexOf('|');
  const state = EditorState.create({ doc: marked.replace('|', '') });
  const { from, to } = unit === 'sentence' ? sentenceAt(state, pos) : paragraphAt(state, pos);
  return state.sliceDoc(from, to);
}

describe('focus mode', () => {
  it.each<[string, 'paragraph' | 'sentence', string]>([
    ['a\nb|c\nd\n\ne', 'paragraph', 'a\nbc\nd'],
    ['a\n\n|\n\nb', 'paragraph', ''],
    ['One. Tw|o here! Three?', 'sentence', 'Two here! '],
    ['One.| Two.', 'sentence', 'One. '],
    ['|One. Two.', 'sentence', 'One. '],
    ['He said "Stop." The|n left.', 'sentence', 'Then left.'],
    ['第一句。第二|句。', 'sentence', '第二句。'],
    ['No stop at a|ll\nacross lines', 'sentence', 'No stop at all\nacross lines'],
    ['Para one.\n\nPara| two. More.', 'sentence', 'Para two. '],
  ])('%j keeps the %s bright', (marked, unit, expected) => expect(bright(marked, unit)).toBe(expected));
});
