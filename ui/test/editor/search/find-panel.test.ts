// The find bar in a real editor view: Replace opens it with the caret in the
// Find field and the selection in it, the count follows the query and the
// selected match, a bad regular expression is named, and a search within
// the selection finds only what lies inside it, edits and all.

import { afterEach, describe, expect, it } from 'vitest';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { findNext } from '@codemirror/search';
import { findExtensions, openFind } from '../../../src/editor/search/find';

const views: EditorView[] = [];
afterEach(() => {
  for (const v of views.splice(0)) v.destroy();
});

function editor(doc: string, anchor = 0, head = anchor): EditorView {
  const view = new EditorView({
    state: EditorState.create({ doc, extensions: [findExtensions], selection: EditorSelection.single(anchor, head) }),
    parent: document.body,
  });
  views.push(view);
  return view;
}

const bar = (view: EditorView) => {
  const q = <T extends Element>(s: string) => view.dom.querySelector<T>(`.ne-find ${s}`);
  return {
    search: q<HTMLInputElement>('[name=search]')!,
    replaceRow: q<HTMLElement>('.ne-find-replace')!,
    count: () => q('.ne-find-count')?.textContent,
    error: () => {
      const e = q<HTMLElement>('.ne-find-error')!;
      return e.hidden ? null : e.textContent;
    },
    press: (name: string) => q<HTMLButtonElement>(`[name=${name}]`)!.click(),
    type(text: string) {
      this.search.value = text;
      this.search.dispatchEvent(new Event('input'));
    },
  };
};

describe('the find bar', () => {
  it('opens from Replace with the caret in Find, holding the selection, and the replace row shown', () => {
    const view = editor('the cat and the cat', 4, 7);
    openFind(view, true);
    const b = bar(view);
    expect(document.activeElement).toBe(b.search);
    expect(b.search.value).toBe('cat');
    expect(b.replaceRow.hidden).toBe(false);
    expect(b.count()).toBe('1 of 2');
  });

  it('opens from Find with the replace row hidden', () => {
    const view = editor('text');
    openFind(view, false);
    expect(bar(view).replaceRow.hidden).toBe(true);
  });

  it('counts the matches of what is typed, and places the match found', () => {
    const view = editor('one two one three one');
    openFind(view, false);
    const b = bar(view);
    b.type('one');
    expect(b.count()).toBe('3 matches');
    findNext(view);
    findNext(view);
    expect(b.count()).toBe('2 of 3');
    b.type('four');
    expect(b.count()).toBe('No matches');
  });

  it('names what is wrong with a regular expression, and clears it once it is right', () => {
    const view = editor('a (b) c');
    openFind(view, false);
    const b = bar(view);
    b.press('re');
    b.type('(b');
    expect(b.error()).toMatch(/^Not a valid regular expression: \S/);
    expect(b.search.getAttribute('aria-invalid')).toBe('true');
    expect(b.count()).toBe('');
    b.type('\\(b\\)');
    expect(b.error()).toBeNull();
    expect(b.count()).toBe('1 match');
  });

  it('searches within the selection, and keeps its scope through edits', () => {
    const doc = 'cat one\ncat cat two\ncat three\n';
    const view = editor(doc, 8, 19);
    openFind(view, false);
    const b = bar(view);
    b.type('cat');
    expect(b.count()).toBe('4 matches');
    b.press('selection');
    expect(b.count()).toBe('2 matches');
    // Typing before the scope moves it along; typing inside it widens it.
    view.dispatch({ changes: { from: 0, insert: 'cat ' } });
    view.dispatch({ changes: { from: 19, insert: ' cat' } });
    expect(view.state.doc.line(2).text).toBe('cat cat cat two');
    expect(b.count()).toBe('3 matches');
    b.press('selection');
    expect(b.count()).toBe('6 matches');
  });

  it('counts a long text over several turns, keeping the last count on screen while an edit is recounted', async () => {
    const view = editor('x'.repeat(5_000_000) + ' cat');
    openFind(view, false);
    const b = bar(view);
    b.type('cat');
    expect(b.count()).toBe('Counting\u2026');
    await expect.poll(b.count).toBe('1 match');
    view.dispatch({ changes: { from: 0, insert: 'cat ' } });
    expect(b.count()).toBe('1 match');
    await expect.poll(b.count).toBe('2 matches');
  });
});
