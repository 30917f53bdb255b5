// The find bar's count on screen: the matches of the current query counted
// a slice of the text per turn, the place of the selected one looked up in
// them, and the words for a regular expression that does not compile.

import type { SearchQuery } from '@codemirror/search';
import type { EditorView } from '@codemirror/view';
import {
  countText,
  createMatchCounter,
  matchIndex,
  regexpProblem,
  type MatchCounter,
  type MatchList,
} from './match-count';

export interface CountDisplay {
  /** Counts afresh (the query or the text changed). */
  recount(query: SearchQuery): void;
  /** Shows the place of the selection among the matches counted. */
  showPlace(query: SearchQuery): void;
  stop(): void;
}

export function createCountDisplay(
  view: EditorView,
  els: { count: HTMLElement; problem: HTMLElement; searchField: HTMLInputElement },
): CountDisplay {
  let counter: MatchCounter | null = null;
  let list: MatchList | null = null;
  let pending: ReturnType<typeof setTimeout> | null = null;
  // The query whose count is on screen: after an edit, its last count stays
  // there until the new one is done, rather than a flicker of "Counting…".
  let shownFor: SearchQuery | null = null;

  function show(query: SearchQuery): void {
    if (!query.valid || (!list && shownFor === query)) return;
    shownFor = query;
    els.count.textContent = countText(list, list ? matchIndex(list, view.state.selection.main) : null);
  }

  function proceed(query: SearchQuery): void {
    pending = null;
    if (!counter) return;
    list = counter.step();
    if (list) counter = null;
    else pending = setTimeout(() => proceed(query), 0);
    show(query);
  }

  function stop(): void {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  }

  return {
    recount(query) {
      stop();
      const bad = query.regexp && query.search !== '' ? regexpProblem(query.search) : null;
      els.problem.textContent = bad ?? '';
      els.problem.hidden = bad === null;
      els.searchField.setAttribute('aria-invalid', String(bad !== null));
      list = null;
      if (!query.valid) {
        counter = null;
        shownFor = null;
        els.count.textContent = '';
        return;
      }
      counter = createMatchCounter(query, view.state);
      proceed(query);
    },
    showPlace: show,
    stop,
  };
}
