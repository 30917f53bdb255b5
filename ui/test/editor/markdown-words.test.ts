// Markdown's words as a reader counts them: the rule for one line, a whole
// document counted by hand, code fences and front matter opened and closed
// by edits far from the text they change, and the selection's count.

import { describe, expect, it } from 'vitest';
import { EditorState, type ChangeSpec } from '@codemirror/state';
import { countProse, markdownLineWords } from '../../src/editor/word-count/prose-words';
import { MarkdownLines } from '../../src/editor/word-count/markdown-lines';
import { countWords, createWordCounter } from '../../src/editor/word-counter';

describe('the words of a line of Markdown', () => {
  it.each<[string, number]>([
    ['# A heading here', 3],
    ['Some **bold** and _italic_ text', 5],
    ['See [the docs](https://example.com/a_(b) "Title") now', 4],
    ['A [reference][ref] link', 3],
    ['[ref]: https://example.com/x', 0],
    ['![a picture](img/p.png) after', 1],
    ['Run `npm install --save x` first', 2],
    ['Two ``code `spans` `` here', 2],
    ['Visit https://example.com/page or www.example.org today', 3],
    ['Mail <me@example.com> or <https://x.y>', 2],
    ['- [x] done task', 2],
    ['1. first item', 2],
    ['> quoted words', 2],
    ['| cell one | cell two |', 4],
    ['|---|:-:|', 0],
    ['---', 0],
    ['A note[^1] here', 3],
    ['<span class="x">inside</span> html', 2],
    ['a&nbsp;b &amp; c &#169;', 3],
    ['中文字符', 4],
    ['日本語のテキスト', 8],
    ['mixed中文text', 4],
    ['한국어 문장', 2],
    ['it’s well-known — really', 3],
    ['3.14 and 42', 3],
    ['', 0],
  ])('%j has %i words', (line, words) => expect(markdownLineWords(line)).toBe(words));

  it('counts prose runs only when they hold a letter or digit', () => {
    expect(countProse('-- * | ~~ ** ...')).toBe(0);
    expect(countProse('e\u0301te\u0301 naïve')).toBe(2);
  });
});

// Counted by hand: the heading's 3, the paragraph's 6 (A link with and bold
// words), none in the fence, the lists' 3 and 5, and 2 characters: 19.
const DOCUMENT = [
  '---',
  'title: Not counted here',
  '---',
  '# Notes on tables',
  'A [link](https://example.com/long/address) with `inline code` and **bold** words.',
  '```js',
  'const notCounted = words + here;',
  '```',
  '- one two three',
  '1. four five six seven eight',
  '中文',
].join('\n');

const state = (doc: string) => EditorState.create({ doc });

describe('a Markdown document counted', () => {
  it('leaves out front matter, code, markup and addresses', () => {
    expect(new MarkdownLines(state(DOCUMENT).doc).total()).toBe(19);
  });

  it.each<[string, string, number]>([
    ['an unclosed fence runs to the end', 'a b\n```\nc d\ne f', 2],
    ['a closing fence needs a run as long', 'a\n````\nb\n```\nc\n````\nd', 2],
    ['tildes close tildes only', '~~~\na\n```\nb\n~~~\nc', 1],
    ['a fence with an info text does not close', '```\na\n``` js\nb\n```\nc', 1],
    ['front matter closes within its first hundred lines', '---\na\n' + 'x\n'.repeat(97) + '...\nb', 1],
    ['front matter left open is a rule and text', '---\na b\n' + 'x\n'.repeat(120), 122],
    ['a rule further down is no front matter', 'a\n---\nb\n---\nc', 3],
  ])('%s', (_name, doc, words) => expect(new MarkdownLines(state(doc).doc).total()).toBe(words));
});

// Small, fixed pseudo-random numbers, so that a failure repeats.
function random(seed: number): (n: number) => number {
  let s = seed >>> 0;
  return (n) => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}

const PIECES = ['word ', 'two words ', '\n', '\n', '```', '~~~', '---', '`x`', '[a](b)', '中', ' ', '- ', '\n\n'];

describe('a Markdown count moved along with the edits', () => {
  it.each([1, 2, 3, 4, 5, 6])('matches a fresh count after every one of 300 random edits (seed %i)', (seed) => {
    const next = random(seed);
    const counter = createWordCounter();
    let s = state(Array.from({ length: 40 }, () => PIECES[next(PIECES.length)]).join(''));
    counter.wordsFor('doc-1', () => s.doc, s.doc, true);
    const notAgain = () => {
      throw new Error('counted the whole text again');
    };
    for (let step = 0; step < 300; step++) {
      const length = s.doc.length;
      const changes: ChangeSpec[] = [];
      for (let at = next(length + 1), n = 1 + next(2); n > 0 && at <= length; n--) {
        const to = Math.min(length, at + next(6));
        changes.push({ from: at, to, insert: next(3) ? PIECES[next(PIECES.length)] : '' });
        at = to + 1 + next(20);
      }
      const tr = s.update({ changes });
      counter.edited('doc-1', s.doc, tr.state.doc, () => NaN, tr.changes);
      s = tr.state;
      const fresh = new MarkdownLines(s.doc);
      expect(counter.wordsFor('doc-1', notAgain, s.doc, true)).toBe(fresh.total());
      const from = next(s.doc.length + 1);
      const to = Math.min(s.doc.length, from + next(80));
      const alone = createWordCounter().selectionWords('doc-2', s.doc, [{ from, to }], true);
      expect(counter.selectionWords('doc-1', s.doc, [{ from, to }], true)).toBe(alone);
    }
  });
});

describe('the words of a selection', () => {
  it.each<[string, string, number, number, number]>([
    ['part of a word counts as a word', 'hello world', 0, 3, 1],
    ['a link selected with its address', 'see [the docs](https://x.y/z) ok', 4, 29, 2],
    ['lines of code inside a fence', 'a\n```\nb c\n```\nd', 0, 15, 2],
    ['a selection starting inside a fence', '```\nb c\n```\nd e', 5, 15, 2],
    ['the whole document', DOCUMENT, 0, DOCUMENT.length, 19],
  ])('%s', (_name, doc, from, to, words) => {
    const s = state(doc);
    const counter = createWordCounter();
    counter.wordsFor('doc-1', () => s.doc, s.doc, true);
    expect(counter.selectionWords('doc-1', s.doc, [{ from, to }], true)).toBe(words);
  });

  it('counts plain words in other documents, and the session from the first count on', () => {
    const counter = createWordCounter();
    const before = state('const a = `b`;');
    expect(counter.wordsFor('doc-1', () => before.doc, before.doc, false)).toBe(countWords('const a = `b`;'));
    expect(counter.selectionWords('doc-1', before.doc, [{ from: 0, to: 7 }])).toBe(2);
    const tr = before.update({ changes: { from: 14, insert: ' // more words here' } });
    counter.edited('doc-1', before.doc, tr.state.doc, () => 4, tr.changes);
    expect(counter.sessionWords('doc-1')).toBe(4);
  });
});
