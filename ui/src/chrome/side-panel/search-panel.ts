// Find in folder's panel in the side panel: the query with its switches and
// globs, then the results as they stream in, one group per file with each
// matching line between its neighbours and the matches marked. Enter in the
// query searches (typing searches after a pause), Enter or a click on a
// result opens it, Escape stops a search or goes back to the editor.

import { strings } from '../../base/strings';
import type { FolderSearchFile, FolderSearchLine, FolderSearchQuery } from '../../base/types';

export interface SearchPanelOptions {
  search(query: FolderSearchQuery): void;
  stop(): void;
  isRunning(): boolean;
  open(path: string, line: FolderSearchLine): void;
  /** The panel's own path label for a file (relative to the folder). */
  label(path: string): string;
  back(): void;
  leave(): void;
}

export interface SearchPanel {
  element: HTMLElement;
  focus(): void;
  clear(): void;
  add(files: FolderSearchFile[], note?: string): void;
  setSummary(text: string): void;
}

const TYPE_PAUSE_MS = 300;
const globs = (text: string) =>
  text
    .split(',')
    .map((g) => g.trim())
    .filter((g) => g !== '');

function toggle(doc: Document, label: string, glyph: string): HTMLButtonElement {
  const b = doc.createElement('button');
  b.type = 'button';
  b.className = 'ne-search-toggle';
  b.textContent = glyph;
  b.title = label;
  b.setAttribute('aria-label', label);
  b.setAttribute('aria-pressed', 'false');
  b.addEventListener('click', () => b.setAttribute('aria-pressed', String(b.getAttribute('aria-pressed') !== 'true')));
  return b;
}

function field(doc: Document, label: string, hint: string): HTMLInputElement {
  const input = doc.createElement('input');
  input.type = 'text';
  input.className = 'ne-search-field';
  input.spellcheck = false;
  input.placeholder = hint;
  input.setAttribute('aria-label', label);
  return input;
}

// A line with its matches in <mark>; the text goes in as text, never as markup.
function marked(doc: Document, line: FolderSearchLine): HTMLElement {
  const span = doc.createElement('span');
  span.className = 'ne-search-line';
  let at = 0;
  for (const [start, end] of line.ranges) {
    if (start < at) continue;
    span.append(line.text.slice(at, start));
    const mark = doc.createElement('mark');
    mark.textContent = line.text.slice(start, end);
    span.append(mark);
    at = end;
  }
  span.append(line.text.slice(at));
  return span;
}

export function createSearchPanel(doc: Document, options: SearchPanelOptions): SearchPanel {
  const element = doc.createElement('section');
  element.className = 'ne-search-panel';
  element.setAttribute('aria-label', strings.folderSearch.label);
  const head = doc.createElement('div');
  head.className = 'ne-search-head';
  const title = doc.createElement('span');
  title.textContent = strings.folderSearch.label;
  const back = doc.createElement('button');
  back.type = 'button';
  back.className = 'ne-search-back';
  back.textContent = '×';
  back.title = strings.folderSearch.backToFiles;
  back.setAttribute('aria-label', strings.folderSearch.backToFiles);
  back.addEventListener('click', () => options.back());
  head.append(title, back);

  const query = field(doc, strings.folderSearch.query, strings.folderSearch.query);
  query.classList.add('ne-search-query');
  const regex = toggle(doc, strings.folderSearch.regex, '.*');
  const matchCase = toggle(doc, strings.folderSearch.matchCase, 'Aa');
  const wholeWord = toggle(doc, strings.folderSearch.wholeWord, 'ab');
  const row = doc.createElement('div');
  row.className = 'ne-search-row';
  row.append(query, regex, matchCase, wholeWord);
  const include = field(doc, strings.folderSearch.include, strings.folderSearch.includeHint);
  const exclude = field(doc, strings.folderSearch.exclude, strings.folderSearch.excludeHint);
  const summary = doc.createElement('div');
  summary.className = 'ne-search-summary';
  summary.setAttribute('role', 'status');
  const results = doc.createElement('div');
  results.className = 'ne-search-results';
  results.setAttribute('role', 'list');
  results.setAttribute('aria-label', strings.folderSearch.results);
  element.append(head, row, include, exclude, summary, results);

  const pressed = (b: HTMLButtonElement) => b.getAttribute('aria-pressed') === 'true';
  const current = (): FolderSearchQuery => ({
    pattern: query.value,
    regex: pressed(regex),
    matchCase: pressed(matchCase),
    wholeWord: pressed(wholeWord),
    include: globs(include.value),
    exclude: globs(exclude.value),
  });
  let pause: ReturnType<typeof setTimeout> | null = null;
  const run = () => {
    if (pause !== null) clearTimeout(pause);
    pause = null;
    options.search(current());
  };
  const later = () => {
    if (pause !== null) clearTimeout(pause);
    pause = setTimeout(run, TYPE_PAUSE_MS);
  };
  query.addEventListener('input', later);
  for (const b of [regex, matchCase, wholeWord]) b.addEventListener('click', run);
  for (const input of [query, include, exclude])
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        run();
      } else if (e.key === 'ArrowDown' && input === query) {
        e.preventDefault();
        results.querySelector<HTMLElement>('.ne-search-hit')?.focus();
      }
    });

  const hits = () => [...results.querySelectorAll<HTMLElement>('.ne-search-hit')];
  element.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      if (pause !== null) clearTimeout(pause);
      pause = null;
      if (options.isRunning()) options.stop();
      else options.leave();
      return;
    }
    const target = e.target as HTMLElement;
    if (!target.classList.contains('ne-search-hit')) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const all = hits();
      const next = all[all.indexOf(target) + (e.key === 'ArrowDown' ? 1 : -1)];
      (next ?? (e.key === 'ArrowUp' ? query : target)).focus();
    }
  });

  function hit(file: FolderSearchFile, line: FolderSearchLine): HTMLElement {
    const item = doc.createElement('div');
    item.className = 'ne-search-hit';
    item.tabIndex = -1;
    item.setAttribute('role', 'listitem');
    const number = doc.createElement('span');
    number.className = 'ne-search-number';
    number.textContent = String(line.line);
    const context = (text: string, kind: string) => {
      const c = doc.createElement('span');
      c.className = `ne-search-context ne-search-${kind}`;
      c.textContent = text;
      return c;
    };
    if (line.before !== '' || line.line > 1) item.append(context(line.before, 'before'));
    item.append(number, marked(doc, line), context(line.after, 'after'));
    const open = () => options.open(file.path, line);
    item.addEventListener('click', open);
    item.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        open();
      }
    });
    return item;
  }

  return {
    element,
    focus() {
      query.focus();
      query.select();
    },
    clear() {
      results.replaceChildren();
      summary.textContent = '';
    },
    add(files, note) {
      const groups = files.map((file) => {
        const group = doc.createElement('div');
        group.className = 'ne-search-file';
        group.dataset.path = file.path;
        const name = doc.createElement('div');
        name.className = 'ne-search-name';
        name.textContent = options.label(file.path);
        const count = doc.createElement('span');
        count.className = 'ne-search-count';
        count.textContent = note ? `${note} · ${file.matches}` : String(file.matches);
        name.append(count);
        group.append(name, ...file.lines.map((line) => hit(file, line)));
        return group;
      });
      results.append(...groups);
    },
    setSummary(text) {
      summary.textContent = text;
    },
  };
}
