// The find bar at the top of an editor: the Find field with the number of
// matches ("3 of 41"), previous and next, the toggles (case, regular
// expression, whole word, within the selection), and the replace row. It
// stands in for the library's own panel and drives the library's search
// state and commands; the style sheet gives it its looks (class ne-find).

import {
  SearchQuery,
  findNext,
  findPrevious,
  getSearchQuery,
  replaceAll,
  replaceNext,
  selectMatches,
  setSearchQuery,
  closeSearchPanel,
} from '@codemirror/search';
import { runScopeHandlers, type EditorView, type Panel, type ViewUpdate } from '@codemirror/view';
import { strings } from '../../base/strings';
import {
  countText,
  createMatchCounter,
  matchIndex,
  regexpProblem,
  type MatchCounter,
  type MatchList,
} from './match-count';
import { hasSearchScope, inScope, scopeOfSelection, setSearchScope } from './search-scope';

export interface FindPanel extends Panel {
  /** Shows or hides the replace row (never shown for a read-only document). */
  showReplace(on: boolean): void;
  /** The Find field. */
  searchField: HTMLInputElement;
}

// The library keeps the panel object to itself; the bar is found by its element.
const panels = new WeakMap<Element, FindPanel>();

/** The find bar of an editor, while it is open. */
export function findPanelOf(view: EditorView): FindPanel | null {
  const dom = view.dom.querySelector('.ne-find');
  return (dom && panels.get(dom)) ?? null;
}

type Toggle = 'case' | 're' | 'word' | 'selection';

function el<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attrs: Record<string, string>,
  ...children: (Node | string)[]
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  node.append(...children);
  return node;
}

export function createFindPanel(view: EditorView): FindPanel {
  const t = strings.editor.find;
  let query = getSearchQuery(view.state);

  const searchField = el('input', {
    class: 'cm-textfield ne-find-field',
    name: 'search',
    placeholder: t.find,
    'aria-label': t.find,
    'main-field': 'true',
    autocomplete: 'off',
    spellcheck: 'false',
  });
  const replaceField = el('input', {
    class: 'cm-textfield ne-find-field',
    name: 'replace',
    placeholder: t.replace,
    'aria-label': t.replace,
    autocomplete: 'off',
    spellcheck: 'false',
  });
  searchField.value = query.search;
  replaceField.value = query.replace;

  const count = el('span', { class: 'ne-find-count', 'aria-live': 'polite' });
  const problem = el('div', { class: 'ne-find-error', role: 'alert' });
  problem.hidden = true;

  const button = (name: string, label: string, title: string, run: () => void, extra = '') => {
    const b = el(
      'button',
      { type: 'button', name, class: `ne-find-button ${extra}`.trim(), title, 'aria-label': title },
      label,
    );
    b.addEventListener('click', run);
    return b;
  };
  const toggles = new Map<Toggle, HTMLButtonElement>();
  const toggle = (name: Toggle, label: string, title: string) => {
    const b = button(
      name,
      label,
      title,
      () => {
        b.setAttribute('aria-pressed', String(b.getAttribute('aria-pressed') !== 'true'));
        if (name === 'selection') setScope(b.getAttribute('aria-pressed') === 'true');
        commit();
      },
      'ne-find-toggle',
    );
    b.setAttribute('aria-pressed', 'false');
    toggles.set(name, b);
    return b;
  };
  const pressed = (name: Toggle) => toggles.get(name)?.getAttribute('aria-pressed') === 'true';

  const expand = button(
    'expand',
    '\u203A',
    t.showReplace,
    () => showReplace(replaceRow.hidden === true),
    'ne-find-expand',
  );
  const findRow = el(
    'div',
    { class: 'ne-find-row' },
    expand,
    el('span', { class: 'ne-find-box' }, searchField, count),
    button('prev', '\u2191', t.previous, () => findPrevious(view)),
    button('next', '\u2193', t.next, () => findNext(view)),
    button('select', t.all, t.selectAll, () => selectMatches(view), 'ne-find-text'),
    el(
      'span',
      { class: 'ne-find-toggles', role: 'group', 'aria-label': t.options },
      toggle('case', 'Aa', t.matchCase),
      toggle('re', '.*', t.regexp),
      toggle('word', t.wordLabel, t.wholeWord),
      toggle('selection', t.selectionLabel, t.inSelection),
    ),
    button('closeFind', '\u00D7', t.close, () => closeSearchPanel(view), 'ne-find-close'),
  );
  const replaceRow = el(
    'div',
    { class: 'ne-find-row ne-find-replace' },
    el('span', { class: 'ne-find-box' }, replaceField),
    button('replace', t.replaceOne, t.replaceOne, () => replaceNext(view), 'ne-find-text'),
    button('replaceAll', t.replaceAll, t.replaceAll, () => replaceAll(view), 'ne-find-text'),
  );
  replaceRow.hidden = true;
  const dom = el('div', { class: 'cm-search ne-find' }, findRow, problem, replaceRow);

  function setToggles(q: SearchQuery): void {
    toggles.get('case')?.setAttribute('aria-pressed', String(q.caseSensitive));
    toggles.get('re')?.setAttribute('aria-pressed', String(q.regexp));
    toggles.get('word')?.setAttribute('aria-pressed', String(q.wholeWord));
    toggles.get('selection')?.setAttribute('aria-pressed', String(q.test === inScope && hasSearchScope(view.state)));
  }
  setToggles(query);

  function setScope(on: boolean): void {
    view.dispatch({ effects: setSearchScope.of(on ? scopeOfSelection(view.state) : null) });
  }

  function commit(): void {
    const next = new SearchQuery({
      search: searchField.value,
      replace: replaceField.value,
      caseSensitive: pressed('case'),
      regexp: pressed('re'),
      wholeWord: pressed('word'),
      test: pressed('selection') ? inScope : undefined,
    });
    if (next.eq(query)) return;
    query = next;
    view.dispatch({ effects: setSearchQuery.of(next) });
  }

  function showReplace(on: boolean): void {
    const shown = on && !view.state.readOnly;
    replaceRow.hidden = !shown;
    expand.setAttribute('aria-expanded', String(shown));
    expand.title = shown ? t.hideReplace : t.showReplace;
    expand.setAttribute('aria-label', expand.title);
  }
  showReplace(false);
  expand.hidden = view.state.readOnly;

  // The count: the matches of the current query in the current text, found a
  // slice at a time; the place of the selected one looked up in them.
  let counter: MatchCounter | null = null;
  let list: MatchList | null = null;
  let pending: ReturnType<typeof setTimeout> | null = null;
  function recount(): void {
    if (pending !== null) clearTimeout(pending);
    pending = null;
    const bad = query.regexp && query.search !== '' ? regexpProblem(query.search) : null;
    problem.textContent = bad ?? '';
    problem.hidden = bad === null;
    searchField.setAttribute('aria-invalid', String(bad !== null));
    if (!query.valid) {
      counter = null;
      list = null;
      shownFor = null;
      count.textContent = '';
      return;
    }
    counter = createMatchCounter(query, view.state);
    list = null;
    proceed();
  }
  function proceed(): void {
    if (!counter) return;
    list = counter.step();
    if (!list) pending = setTimeout(proceed, 0);
    else counter = null;
    showCount();
  }
  // The query whose count is on screen: after an edit, its last count stays
  // there until the new one is done, rather than a flicker of "Counting…".
  let shownFor: SearchQuery | null = null;
  function showCount(): void {
    if (!query.valid || (!list && shownFor === query)) return;
    shownFor = query;
    const sel = view.state.selection.main;
    count.textContent = countText(list, list ? matchIndex(list, sel) : null);
  }

  dom.addEventListener('keydown', (event) => {
    if (runScopeHandlers(view, event, 'search-panel')) {
      event.preventDefault();
    } else if (event.key === 'Enter' && event.target === searchField) {
      event.preventDefault();
      (event.shiftKey ? findPrevious : findNext)(view);
    } else if (event.key === 'Enter' && event.target === replaceField) {
      event.preventDefault();
      replaceNext(view);
    } else if (event.key === 'Tab' && !replaceRow.hidden && !event.altKey && !event.ctrlKey) {
      // Between the two fields directly, past the buttons between them.
      const to =
        event.target === searchField && !event.shiftKey
          ? replaceField
          : event.target === replaceField && event.shiftKey
            ? searchField
            : null;
      if (!to) return;
      event.preventDefault();
      to.focus();
      to.select();
    }
  });
  for (const field of [searchField, replaceField]) field.addEventListener('input', commit);

  const panel: FindPanel = {
    dom,
    top: true,
    searchField,
    showReplace,
    mount() {
      searchField.select();
      recount();
    },
    update(update: ViewUpdate) {
      let changed = update.docChanged;
      for (const tr of update.transactions)
        for (const effect of tr.effects) {
          if (!effect.is(setSearchQuery)) continue;
          changed = true;
          if (effect.value.eq(query)) continue;
          query = effect.value;
          searchField.value = query.search;
          replaceField.value = query.replace;
          setToggles(query);
        }
      if (changed) recount();
      else if (update.selectionSet) showCount();
    },
    destroy() {
      if (pending !== null) clearTimeout(pending);
    },
  };
  panels.set(dom, panel);
  return panel;
}
