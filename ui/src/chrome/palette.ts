// The command palette: a text field over a filtered list of commands, recent
// files or languages. Created once; its elements stay in the page and are
// shown and hidden; the style sheet gives it its looks.

import { strings } from '../base/strings';

export interface PaletteEntry {
  id: string;
  title: string;
  keys?: string;
  /** Nesting under the entry above (outline entries); drawn as an indent. */
  depth?: number;
  /** A word shown where the keys go ("function", "class"). */
  hint?: string;
  /** Indices of the title's characters the query matched, drawn highlighted. */
  marks?: readonly number[];
  /** A dimmed line after the title (a file's folder). */
  detail?: string;
}

export interface PaletteOptions {
  /** The entries to offer; asked afresh on every refiltering. */
  commands: () => readonly PaletteEntry[];
  /** Called with the chosen id after the palette has closed. */
  onRun: (id: string) => void;
  /** Display label of a key binding; without it the binding shows as written. */
  formatKeys?: (keys: string) => string;
  /** The field's hint for what is listed now; the commands' hint when absent or null. */
  placeholder?: () => string | null;
  /** The id of the entry to start on (the current choice of a picker); the first when absent. */
  startOn?: () => string | null;
  /** The entry a typed number offers first; going to that line when absent. */
  numberEntry?: (n: number) => PaletteEntry | null;
  /** Entries found and ordered for a query (quick open); null leaves it to the title filter. */
  search?: (query: string) => PaletteEntry[] | null;
}

export interface Palette {
  open(): void;
  close(): void;
  toggle(): void;
  isOpen(): boolean;
  /** Lists the entries again for the query typed (what they come from changed). */
  refresh(): void;
}

/**
 * Keeps the entries whose lower-cased title holds the trimmed, lower-cased
 * query as a subsequence, in their order. An empty query keeps all.
 */
export function filterEntries<T extends { title: string }>(entries: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (q === '') return entries.slice();
  return entries.filter((entry) => {
    const title = entry.title.toLowerCase();
    let at = 0;
    for (const ch of q) {
      at = title.indexOf(ch, at);
      if (at < 0) return false;
      at += ch.length;
    }
    return true;
  });
}

/** The line number a query asks for, or null when it is not all digits. */
export function lineQuery(query: string): number | null {
  const q = query.trim();
  if (!/^[0-9]+$/.test(q)) return null;
  // Digits only, so the value is exact up to 2^53; larger numbers are
  // clamped to the last line by the go-to-line command anyway.
  return Number(q);
}

/** Puts a title into an element, the marked characters in highlighted runs. */
function markTitle(target: HTMLElement, title: string, marks: readonly number[] | undefined): void {
  if (!marks || marks.length === 0) {
    target.textContent = title;
    return;
  }
  const doc = target.ownerDocument;
  const marked = new Set(marks);
  let run = '';
  let runMarked = false;
  const flush = () => {
    if (run === '') return;
    if (runMarked) {
      const mark = doc.createElement('mark');
      mark.className = 'ne-palette-mark';
      mark.textContent = run;
      target.appendChild(mark);
    } else {
      target.appendChild(doc.createTextNode(run));
    }
    run = '';
  };
  for (let i = 0; i < title.length; i++) {
    const on = marked.has(i);
    if (on !== runMarked) flush();
    runMarked = on;
    run += title[i];
  }
  flush();
}

export function createPalette(options: PaletteOptions): Palette {
  const doc = document;
  const t = strings.chrome;

  const overlay = doc.createElement('div');
  overlay.className = 'ne-palette-overlay';
  overlay.hidden = true;

  const panel = doc.createElement('div');
  panel.className = 'ne-palette-panel';

  const input = doc.createElement('input');
  input.className = 'ne-palette-input';
  input.type = 'text';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('spellcheck', 'false');
  input.setAttribute('role', 'combobox');
  input.setAttribute('aria-expanded', 'false');
  input.setAttribute('aria-controls', 'ne-palette-list');
  input.setAttribute('aria-autocomplete', 'list');
  input.setAttribute('aria-label', t.paletteLabel);
  input.placeholder = t.palettePlaceholder;

  const list = doc.createElement('ul');
  list.className = 'ne-palette-list';
  list.id = 'ne-palette-list';
  list.setAttribute('role', 'listbox');
  list.setAttribute('aria-label', t.paletteListLabel);

  const emptyNote = doc.createElement('div');
  emptyNote.className = 'ne-palette-empty';
  emptyNote.textContent = t.paletteEmpty;
  emptyNote.hidden = true;

  panel.append(input, list, emptyNote);
  overlay.appendChild(panel);
  doc.body.appendChild(overlay);

  let open = false;
  let entries: PaletteEntry[] = [];
  let active = -1;
  let returnFocus: Element | null = null;

  function optionOf(index: number): HTMLElement | undefined {
    return list.children[index] as HTMLElement | undefined;
  }

  function markActive(): void {
    if (active < 0) input.removeAttribute('aria-activedescendant');
    else input.setAttribute('aria-activedescendant', `ne-palette-option-${active}`);
    Array.from(list.children).forEach((node, index) => {
      const option = node as HTMLElement;
      const on = index === active;
      option.setAttribute('aria-selected', String(on));
    });
    optionOf(active)?.scrollIntoView?.({ block: 'nearest' });
  }

  function buildOption(entry: PaletteEntry, index: number): HTMLLIElement {
    const option = doc.createElement('li');
    option.className = 'ne-palette-option';
    option.id = `ne-palette-option-${index}`;
    option.setAttribute('role', 'option');
    const title = doc.createElement('span');
    title.className = 'ne-palette-title';
    markTitle(title, entry.title, entry.marks);
    if (entry.detail) {
      const detail = doc.createElement('span');
      detail.className = 'ne-palette-detail';
      detail.textContent = entry.detail;
      title.appendChild(detail);
    }
    const keys = doc.createElement('span');
    keys.className = 'ne-palette-keys';
    keys.textContent = entry.keys
      ? options.formatKeys
        ? options.formatKeys(entry.keys)
        : entry.keys
      : (entry.hint ?? '');
    if (entry.depth) title.style.paddingInlineStart = `${Math.min(entry.depth, 8) * 1.1}em`;
    option.append(title, keys);
    // Keep the focus (and the caret) in the text field.
    option.addEventListener('mousedown', (event) => event.preventDefault());
    option.addEventListener('click', () => {
      active = index;
      runActive();
    });
    return option;
  }

  function refilter(): void {
    const filtered: PaletteEntry[] = options.search?.(input.value) ?? filterEntries(options.commands(), input.value);
    const line = lineQuery(input.value);
    const offered =
      line === null
        ? null
        : options.numberEntry
          ? options.numberEntry(line)
          : { id: `go.line:${line}`, title: t.goToLine(line) };
    if (offered) filtered.unshift(offered);
    entries = filtered;
    active = entries.length === 0 ? -1 : Math.min(Math.max(active, 0), entries.length - 1);
    list.replaceChildren(...entries.map(buildOption));
    list.hidden = entries.length === 0;
    emptyNote.hidden = entries.length > 0;
    markActive();
  }

  function show(): void {
    if (open) return;
    open = true;
    returnFocus = doc.activeElement;
    input.value = '';
    input.placeholder = options.placeholder?.() ?? t.palettePlaceholder;
    active = 0;
    overlay.hidden = false;
    input.setAttribute('aria-expanded', 'true');
    refilter();
    const start = options.startOn?.();
    const at = start ? entries.findIndex((e) => e.id === start) : -1;
    if (at > 0) {
      active = at;
      markActive();
    }
    input.focus();
  }

  function close(): void {
    if (!open) return;
    open = false;
    overlay.hidden = true;
    input.value = '';
    input.setAttribute('aria-expanded', 'false');
    const target = returnFocus;
    returnFocus = null;
    if (target instanceof HTMLElement && target.isConnected) target.focus();
  }

  function runActive(): void {
    const entry = entries[active];
    if (!entry) return;
    close();
    options.onRun(entry.id);
  }

  input.addEventListener('input', () => {
    active = 0;
    refilter();
  });

  input.addEventListener('keydown', (event) => {
    switch (event.key) {
      case 'ArrowDown':
        if (entries.length > 0) active = Math.min(active + 1, entries.length - 1);
        markActive();
        break;
      case 'ArrowUp':
        if (entries.length > 0) active = Math.max(active - 1, 0);
        markActive();
        break;
      case 'Enter':
        runActive();
        break;
      case 'Escape':
        close();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  });

  overlay.addEventListener('mousedown', (event) => {
    if (event.target !== overlay) return;
    // Without this the press would blur the element the focus just went back to.
    event.preventDefault();
    close();
  });

  return {
    open: show,
    close,
    toggle: () => (open ? close() : show()),
    isOpen: () => open,
    refresh: () => {
      if (open) refilter();
    },
  };
}
