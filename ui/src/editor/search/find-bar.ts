// The find bar's elements: the Find field with its count, previous and next,
// select all, the four toggles and close on the first row, the line for a
// bad regular expression, and the replace row. The buttons run the library's
// search commands; the toggles and the fields report to the panel.

import { closeSearchPanel, findNext, findPrevious, replaceAll, replaceNext, selectMatches } from '@codemirror/search';
import type { EditorView } from '@codemirror/view';
import { strings } from '../../base/strings';

export type Toggle = 'case' | 're' | 'word' | 'selection';

export interface FindBar {
  dom: HTMLElement;
  searchField: HTMLInputElement;
  replaceField: HTMLInputElement;
  count: HTMLElement;
  problem: HTMLElement;
  replaceRow: HTMLElement;
  expand: HTMLButtonElement;
  toggles: ReadonlyMap<Toggle, HTMLButtonElement>;
}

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

const field = (name: string, label: string) =>
  el('input', {
    class: 'cm-textfield ne-find-field',
    name,
    placeholder: label,
    'aria-label': label,
    autocomplete: 'off',
    spellcheck: 'false',
  });

function button(name: string, label: string, title: string, run: () => void, extra = ''): HTMLButtonElement {
  const b = el(
    'button',
    { type: 'button', name, class: `ne-find-button ${extra}`.trim(), title, 'aria-label': title },
    label,
  );
  b.addEventListener('click', run);
  return b;
}

/** The bar for an editor; `onToggle` hears a toggle pressed (its state already flipped), `onExpand` the chevron. */
export function buildFindBar(view: EditorView, onToggle: (name: Toggle) => void, onExpand: () => void): FindBar {
  const t = strings.editor.find;
  const searchField = field('search', t.find);
  // The library's commands focus the field marked as the main one.
  searchField.setAttribute('main-field', 'true');
  const replaceField = field('replace', t.replace);
  const count = el('span', { class: 'ne-find-count', 'aria-live': 'polite' });
  const problem = el('div', { class: 'ne-find-error', role: 'alert' });
  problem.hidden = true;

  const toggles = new Map<Toggle, HTMLButtonElement>();
  const toggle = (name: Toggle, label: string, title: string) => {
    const b = button(
      name,
      label,
      title,
      () => {
        b.setAttribute('aria-pressed', String(b.getAttribute('aria-pressed') !== 'true'));
        onToggle(name);
      },
      'ne-find-toggle',
    );
    b.setAttribute('aria-pressed', 'false');
    toggles.set(name, b);
    return b;
  };

  const expand = button('expand', '\u203A', t.showReplace, onExpand, 'ne-find-expand');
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
    // Not named "close": the library's own panel rules place a button of that name.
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
  return { dom, searchField, replaceField, count, problem, replaceRow, expand, toggles };
}
