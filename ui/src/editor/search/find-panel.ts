// The find bar at the top of an editor, in the library's place: it keeps the
// library's search query in step with its fields and toggles, shows the
// count, and moves between its two fields with Tab. The style sheet gives
// it its looks (class ne-find).

import { SearchQuery, findNext, findPrevious, getSearchQuery, replaceNext, setSearchQuery } from '@codemirror/search';
import { runScopeHandlers, type EditorView, type Panel, type ViewUpdate } from '@codemirror/view';
import { strings } from '../../base/strings';
import { buildFindBar, type Toggle } from './find-bar';
import { createCountDisplay } from './find-count';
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

export function createFindPanel(view: EditorView): FindPanel {
  const t = strings.editor.find;
  let query = getSearchQuery(view.state);
  const bar = buildFindBar(view, toggled, () => showReplace(bar.replaceRow.hidden === true));
  const { dom, searchField, replaceField, replaceRow, expand, toggles } = bar;
  const counting = createCountDisplay(view, bar);
  const pressed = (name: Toggle) => toggles.get(name)?.getAttribute('aria-pressed') === 'true';

  function toggled(name: Toggle): void {
    if (name === 'selection')
      view.dispatch({ effects: setSearchScope.of(pressed(name) ? scopeOfSelection(view.state) : null) });
    commit();
  }

  function fill(q: SearchQuery): void {
    searchField.value = q.search;
    replaceField.value = q.replace;
    const states: Record<Toggle, boolean> = {
      case: q.caseSensitive,
      re: q.regexp,
      word: q.wholeWord,
      selection: q.test === inScope && hasSearchScope(view.state),
    };
    for (const [name, b] of toggles) b.setAttribute('aria-pressed', String(states[name]));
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

  fill(query);
  showReplace(false);
  expand.hidden = view.state.readOnly;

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
      const forward = event.target === searchField && !event.shiftKey;
      const back = event.target === replaceField && event.shiftKey;
      if (!forward && !back) return;
      event.preventDefault();
      const to = forward ? replaceField : searchField;
      to.focus();
      to.select();
    }
  });
  for (const f of [searchField, replaceField]) f.addEventListener('input', commit);

  const panel: FindPanel = {
    dom,
    top: true,
    searchField,
    showReplace,
    mount() {
      searchField.select();
      counting.recount(query);
    },
    update(update: ViewUpdate) {
      let changed = update.docChanged;
      for (const tr of update.transactions)
        for (const effect of tr.effects) {
          if (!effect.is(setSearchQuery)) continue;
          changed = true;
          if (effect.value.eq(query)) continue;
          query = effect.value;
          fill(query);
        }
      if (changed) counting.recount(query);
      else if (update.selectionSet) counting.showPlace(query);
    },
    destroy: () => counting.stop(),
  };
  panels.set(dom, panel);
  return panel;
}
