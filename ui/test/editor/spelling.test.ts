// What the web view's checker is allowed to check: the content of prose
// documents, never their code spans, fences, indented code or link targets,
// and nothing of code documents or with the check turned off.

import { afterEach, describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { isProse, spellingExtension } from '../../src/editor/spelling';

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
});

function mount(doc: string, languageId: string, wanted: boolean): EditorView {
  const language = languageId === 'markdown' ? markdown() : languageId === 'python' ? python() : [];
  view = new EditorView({
    state: EditorState.create({ doc, extensions: [language, spellingExtension(wanted, languageId)] }),
    parent: document.body,
  });
  return view;
}

/** The texts of the content that the checker is told to leave alone. */
const leftAlone = (v: EditorView) =>
  [...v.contentDOM.querySelectorAll('[spellcheck="false"]')].map((el) => el.textContent);

describe('spelling', () => {
  it('counts Markdown and plain text as prose, code languages not', () => {
    expect(['markdown', 'plaintext', 'python', 'cpp', 'yaml'].map(isProse)).toEqual([true, true, false, false, false]);
  });

  it('checks a Markdown document but leaves its code and link targets alone', () => {
    const doc = [
      'A paragrph with `inlin code` and [a link](https://exmple.org/pth).',
      '',
      '```sh',
      'ecko misspeled',
      '```',
      '',
      '    indnted code',
      '',
      'Last wrod.',
    ].join('\n');
    const v = mount(doc, 'markdown', true);
    expect(v.contentDOM.getAttribute('spellcheck')).toBe('true');
    expect(leftAlone(v)).toEqual([
      '`inlin code`',
      'https://exmple.org/pth',
      '```sh',
      'ecko misspeled',
      '```',
      // The block begins after its indentation.
      'indnted code',
    ]);
  });

  it.each([
    ['a code document', 'def f(): pass  # a coment', 'python', true],
    ['the check turned off', 'A paragrph with `code`.', 'markdown', false],
  ])('checks nothing in %s', (_name, doc, languageId, wanted) => {
    const v = mount(doc, languageId, wanted);
    expect(v.contentDOM.getAttribute('spellcheck')).toBe('false');
    expect(leftAlone(v)).toEqual([]);
  });
});
