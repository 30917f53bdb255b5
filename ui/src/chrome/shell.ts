// The window chrome around the editors: top bar with the tab strip, the status
// bar, the recents screen and the new-file sheet. It keeps no document state;
// the workspace feeds it tabs, status and recent files, and every control
// hands a command id to `onCommand`.

import { baseName } from '../base/names';
import { strings } from '../base/strings';
import type { ViewMode } from '../base/types';
import { createAppMark, createIcon } from './icons';
import { formatKeys, usesMacLabels } from './keys';

export interface ShellOptions {
  /** The page's mount element; the shell becomes its only child. */
  root: HTMLElement;
  /** Read for the active document (back button, name at creation). */
  docs: { getActive(): { name: string; path: string | null } | null };
  /** Read for the font size at creation. */
  prefs: { fontSize: number };
  platform: { isMobile: boolean };
  onCommand: (id: string) => void;
}

export interface TabRecord {
  id: string;
  name: string;
  dirty: boolean;
}

export interface StatusRecord {
  name: string;
  language: string;
  line: number;
  col: number;
  words: number;
  encoding: string;
  eol: string;
  mode: ViewMode;
}

export type PrintTarget = 'article' | 'source';

export interface Shell {
  /** The `ne-shell` element. */
  element: HTMLElement;
  setStatus(status: StatusRecord): void;
  setTabs(tabs: readonly TabRecord[], activeId: string | null): void;
  renderEmptyState(recents: readonly string[]): void;
  setMode(mode: ViewMode): void;
  setTitle(title: string): void;
  isShowingRecents(): boolean;
  resumeEditor(): void;
  setPrintTarget(target: PrintTarget): void;
  setModeAvailable(available: boolean): void;
  /**
   * Marks a slow operation (an open, a save) under way: `text` shows in the
   * top bar once it has lasted `BUSY_DELAY_MS`. The returned function ends it;
   * calling it again does nothing.
   */
  trackBusy(text: string): BusyMark;
}

/** Ends a busy mark (again: nothing). */
export interface BusyMark {
  (): void;
  /**
   * Shows the mark now, without waiting for its delay, and resolves once a
   * frame has drawn it: work that is about to hold the page for long (laying
   * out a very large text) calls it first, or the mark would never be seen.
   */
  paint(): Promise<void>;
}

export const NARROW_QUERY = '(max-width: 640px)';
export const EMPTY_RECENTS = 5;
/** An operation shorter than this shows no progress, so fast ones do not flicker. */
export const BUSY_DELAY_MS = 300;
/** A page that draws no frames (hidden, minimised) is not waited for longer. */
const PAINT_WAIT_MS = 250;

/** Resolves once the next frame has been drawn, or after PAINT_WAIT_MS without frames. */
function nextFrameDrawn(view: Window | null): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, PAINT_WAIT_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    // The first callback runs before the frame that shows the change, the
    // second after it was drawn.
    if (view?.requestAnimationFrame) view.requestAnimationFrame(() => view.requestAnimationFrame(done));
  });
}

const ENCODING_LABELS: Record<string, string> = {
  'utf-8-bom': 'UTF-8 BOM',
  'utf-16le': 'UTF-16 LE',
  'utf-16be': 'UTF-16 BE',
};

export function encodingLabel(encoding: string): string {
  return ENCODING_LABELS[encoding] ?? 'UTF-8';
}

export function eolLabel(eol: string): string {
  return eol === 'crlf' ? 'CRLF' : 'LF';
}

type Attrs = Record<string, string>;

function el<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  className: string,
  attrs: Attrs = {},
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

function button(doc: Document, className: string, attrs: Attrs = {}, text?: string): HTMLButtonElement {
  const b = el(doc, 'button', className, attrs, text);
  b.type = 'button';
  return b;
}

function iconButton(doc: Document, className: string, label: string, text?: string): HTMLButtonElement {
  return button(doc, `ne-icon-btn ${className}`, { 'aria-label': label, title: label }, text);
}

function setLabel(b: HTMLElement, label: string): void {
  b.setAttribute('aria-label', label);
  b.setAttribute('title', label);
}

/** A press on a button that opens the palette leaves the focus where it is. */
const keepFocus = (event: Event) => event.preventDefault();

/** Sets the text and hides the element while the text is empty. */
function setText(node: HTMLElement, text: string): void {
  node.textContent = text;
  node.hidden = text === '';
}

export function createShell(options: ShellOptions): Shell {
  const { root, docs, onCommand } = options;
  const doc = root.ownerDocument;
  const win = doc.defaultView;
  const t = strings.chrome;
  const send = (id: string) => () => onCommand(id);

  // ---- tree ----
  const shell = el(doc, 'div', 'ne-shell');
  const topbar = el(doc, 'header', 'ne-topbar');
  const back = iconButton(doc, 'ne-back', t.backToRecents);
  back.appendChild(createIcon('back', doc));
  back.addEventListener('click', send('recents.back'));
  const tabs = el(doc, 'div', 'ne-tabs', { role: 'group', 'aria-label': t.openDocuments });
  const topbarMobile = el(doc, 'div', 'ne-topbar-mobile');
  const topbarEnd = el(doc, 'div', 'ne-topbar-end');

  const themeButton = iconButton(doc, 'ne-theme', t.switchTheme);
  themeButton.append(createIcon('sun', doc), createIcon('moon', doc));
  themeButton.addEventListener('click', send('view.theme'));
  const paletteKey = formatKeys('Mod-k', usesMacLabels(options.platform.isMobile, win?.navigator.userAgent));
  const paletteButton = iconButton(doc, 'ne-palette', t.commandPalette, paletteKey);
  paletteButton.addEventListener('click', send('palette.toggle'));
  // The palette gives the focus back to where it was when it opened: a press
  // on its button must not take it from the editor first.
  paletteButton.addEventListener('mousedown', keepFocus);
  const newFileButton = iconButton(doc, 'ne-newfile', t.newOrOpen, '+');
  newFileButton.setAttribute('aria-haspopup', 'menu');
  newFileButton.setAttribute('aria-expanded', 'false');
  newFileButton.setAttribute('aria-controls', 'ne-newsheet');
  const overflowButton = iconButton(doc, 'ne-overflow', t.moreActions, '\u22ef');
  overflowButton.addEventListener('click', send('menu.overflow'));
  topbarEnd.append(themeButton, paletteButton, newFileButton, overflowButton);
  // In the top bar rather than the status bar: the recents screen hides the
  // latter, and a file opened from there must show its progress too.
  const busy = el(doc, 'div', 'ne-busy', { role: 'status', 'aria-live': 'polite' });
  const busyText = el(doc, 'span', 'ne-busy-text');
  busy.append(el(doc, 'span', 'ne-busy-spinner', { 'aria-hidden': 'true' }), busyText);
  busy.hidden = true;
  topbar.append(back, tabs, busy, topbarMobile, topbarEnd);

  const body = el(doc, 'div', 'ne-body');
  const editorArea = el(doc, 'main', 'ne-editor-area');
  const empty = el(doc, 'section', 'ne-empty');
  const accessory = el(doc, 'div', 'ne-accessory');
  const sheet = el(doc, 'div', 'ne-newsheet', { id: 'ne-newsheet', role: 'menu', 'aria-label': t.newOrOpen });
  sheet.hidden = true;
  const sheetOpen = button(doc, 'ne-newsheet-item ne-newsheet-primary', { role: 'menuitem' }, t.openFile);
  const sheetNew = button(doc, 'ne-newsheet-item', { role: 'menuitem' }, t.newFile);
  sheet.append(sheetOpen, sheetNew);
  body.append(editorArea, empty, accessory, sheet);

  const statusbar = el(doc, 'footer', 'ne-statusbar');
  const nameEl = el(doc, 'span', 'ne-status ne-name');
  const languageEl = button(doc, 'ne-status ne-language', { 'aria-label': t.changeLanguage });
  languageEl.addEventListener('click', send('lang.pick'));
  languageEl.addEventListener('mousedown', keepFocus);
  const posEl = el(doc, 'span', 'ne-status ne-pos');
  const wordsEl = el(doc, 'span', 'ne-status ne-words');
  const encodingEl = el(doc, 'span', 'ne-status ne-encoding');
  const eolEl = el(doc, 'span', 'ne-status ne-eol');
  for (const item of [nameEl, languageEl, posEl, wordsEl, encodingEl, eolEl]) item.hidden = true;
  const modeSwitch = el(doc, 'div', 'ne-mode', { role: 'group', 'aria-label': t.viewMode });
  modeSwitch.hidden = true;
  const modeLabels: Record<ViewMode, string> = { source: t.modeSource, live: t.modeLive, read: t.modeRead };
  const segments = (Object.keys(modeLabels) as ViewMode[]).map((mode) => {
    const seg = button(doc, 'ne-mode-seg', { 'data-mode': mode, 'aria-pressed': 'false' }, modeLabels[mode]);
    seg.addEventListener('click', send(`mode.${mode}`));
    return seg;
  });
  modeSwitch.append(...segments);
  statusbar.append(nameEl, languageEl, posEl, wordsEl, encodingEl, eolEl, modeSwitch);

  shell.append(topbar, body, statusbar);

  // ---- state ----
  let mobileLayout = false;
  let lastMode: ViewMode | null = null;
  let lastRecents: readonly string[] = [];
  let sheetIsOpen = false;
  let hasStatus = false;

  const isShowingRecents = () => shell.dataset.view === 'empty';

  function updateBack(): void {
    const onRecents = isShowingRecents();
    const active = docs.getActive();
    back.hidden = onRecents && (!active || !!active.path);
    setLabel(back, onRecents ? t.backToEditor : t.backToRecents);
  }

  // ---- new sheet ----
  function onSheetPointer(event: Event): void {
    const target = event.target as Node | null;
    if (target && (sheet.contains(target) || newFileButton.contains(target))) return;
    closeSheet();
  }

  function onSheetKey(event: KeyboardEvent): void {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    closeSheet();
    newFileButton.focus();
  }

  function openSheet(): void {
    if (sheetIsOpen) return;
    sheetIsOpen = true;
    sheet.hidden = false;
    newFileButton.setAttribute('aria-expanded', 'true');
    doc.addEventListener('mousedown', onSheetPointer, true);
    doc.addEventListener('keydown', onSheetKey, true);
    sheetOpen.focus();
  }

  function closeSheet(): void {
    if (!sheetIsOpen) return;
    sheetIsOpen = false;
    sheet.hidden = true;
    newFileButton.setAttribute('aria-expanded', 'false');
    doc.removeEventListener('mousedown', onSheetPointer, true);
    doc.removeEventListener('keydown', onSheetKey, true);
  }

  newFileButton.addEventListener('click', () => (sheetIsOpen ? closeSheet() : openSheet()));
  for (const [item, id] of [
    [sheetOpen, 'file.open'],
    [sheetNew, 'file.new'],
  ] as const) {
    item.addEventListener('click', () => {
      closeSheet();
      onCommand(id);
    });
  }

  // ---- mode switch ----
  function setMode(mode: ViewMode): void {
    for (const seg of segments) {
      const on = seg.dataset.mode === mode;
      seg.setAttribute('aria-pressed', String(on));
      seg.classList.toggle('ne-active', on);
    }
    shell.dataset.mode = mode;
    if (lastMode !== null && mode !== lastMode) {
      // Replay the fade. The same animation under a second name: a class
      // taken off and put back replays only after a layout in between, and
      // forcing one here would lay out the editor that is about to be
      // hidden, in its new mode, before a big article can show.
      const again = editorArea.classList.contains('ne-mode-fade');
      editorArea.classList.toggle('ne-mode-fade', !again);
      editorArea.classList.toggle('ne-mode-fade-again', again);
    }
    lastMode = mode;
  }

  // ---- tab strip ----
  function setTabs(list: readonly TabRecord[], activeId: string | null): void {
    closeSheet();
    const nodes: HTMLElement[] = [];
    let activeTab: HTMLElement | null = null;
    for (const tab of list) {
      const active = tab.id === activeId;
      const node = el(doc, 'div', 'ne-tab', { 'data-active': String(active) });
      const label = button(doc, 'ne-tab-label', { 'aria-pressed': String(active) }, tab.name);
      setLabel(label, tab.dirty ? t.tabUnsaved(tab.name) : tab.name);
      label.addEventListener('click', send(`tab.select:${tab.id}`));
      const dirty = el(doc, 'span', 'ne-tab-dirty', { 'aria-hidden': 'true' });
      dirty.hidden = !tab.dirty;
      const close = button(doc, 'ne-tab-close', {}, '\u00d7');
      setLabel(close, t.closeTab(tab.name));
      close.addEventListener('click', send(`file.close:${tab.id}`));
      node.append(label, dirty, close);
      nodes.push(node);
      if (active) activeTab = node;
    }
    const add = button(doc, 'ne-tab-new');
    setLabel(add, t.newFile);
    add.appendChild(createIcon('plus', doc));
    add.addEventListener('click', send('file.new'));
    nodes.push(add);
    tabs.replaceChildren(...nodes);
    if (list.length > 0) shell.dataset.view = 'editor';
    updateBack();
    // A tab opened far right should not stay out of sight.
    (activeTab as HTMLElement | null)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }

  // ---- status bar ----
  function setStatus(status: StatusRecord): void {
    hasStatus = true;
    statusbar.hidden = false;
    setText(nameEl, status.name);
    setText(languageEl, status.language);
    setText(posEl, status.line > 0 && status.col > 0 ? t.position(status.line, status.col) : '');
    setText(wordsEl, status.words > 0 ? t.words(status.words) : '');
    setText(encodingEl, status.encoding);
    setText(eolEl, status.eol);
    setMode(status.mode);
  }

  // ---- recents screen ----
  function renderEmptyState(recents: readonly string[]): void {
    closeSheet();
    lastRecents = recents.slice();
    statusbar.hidden = true;
    setText(nameEl, mobileLayout ? t.appName : '');
    const paths = recents.slice(0, EMPTY_RECENTS);
    const history = mobileLayout && paths.length > 0;
    empty.classList.toggle('ne-empty-history', history);
    shell.classList.toggle('ne-has-recents', history);

    const parts: HTMLElement[] = [];
    if (history) {
      parts.push(el(doc, 'h2', 'ne-empty-heading', {}, t.recentFiles));
    } else {
      const lockup = el(doc, 'div', 'ne-empty-lockup');
      const brand = el(doc, 'div', 'ne-empty-brand');
      brand.append(createAppMark(doc), el(doc, 'h1', 'ne-empty-name', {}, t.appName));
      lockup.append(brand, el(doc, 'p', 'ne-empty-pitch', {}, t.pitch));
      const actions = el(doc, 'div', 'ne-empty-actions');
      const open = button(doc, 'ne-empty-open ne-btn ne-btn-primary', {}, t.openFile);
      open.addEventListener('click', send('file.open'));
      const create = button(doc, 'ne-empty-new ne-btn', {}, t.newFile);
      create.addEventListener('click', send('file.new'));
      actions.append(open, create);
      parts.push(lockup, actions);
    }
    if (paths.length > 0) {
      const list = el(doc, 'ul', 'ne-empty-recents', { 'aria-label': t.recentFiles });
      for (const path of paths) {
        const li = el(doc, 'li', 'ne-empty-recent');
        const b = button(doc, 'ne-recent', { title: path });
        b.appendChild(el(doc, 'span', 'ne-recent-name', {}, baseName(path)));
        b.addEventListener('click', send(`file.openRecent:${path}`));
        li.appendChild(b);
        list.appendChild(li);
      }
      parts.push(list);
    }
    if (!history) {
      parts.push(el(doc, 'p', 'ne-empty-hint', {}, options.platform.isMobile ? t.hintMobile : t.hintDesktop));
    }
    empty.replaceChildren(...parts);
    shell.dataset.view = 'empty';
    updateBack();
  }

  // ---- progress ----
  // Operations past their delay, oldest first; the newest one is shown.
  const shownBusy: { text: string }[] = [];

  function renderBusy(): void {
    const last = shownBusy[shownBusy.length - 1];
    busy.hidden = !last;
    busyText.textContent = last ? last.text : '';
    if (last) shell.dataset.busy = 'true';
    else delete shell.dataset.busy;
  }

  function trackBusy(text: string): BusyMark {
    const entry = { text };
    let ended = false;
    const show = () => {
      if (ended || shownBusy.includes(entry)) return;
      shownBusy.push(entry);
      renderBusy();
    };
    const timer = setTimeout(show, BUSY_DELAY_MS);
    const end = () => {
      if (ended) return;
      ended = true;
      clearTimeout(timer);
      const index = shownBusy.indexOf(entry);
      if (index < 0) return;
      shownBusy.splice(index, 1);
      renderBusy();
    };
    return Object.assign(end, {
      paint: async () => {
        if (ended) return;
        clearTimeout(timer);
        show();
        await nextFrameDrawn(doc.defaultView);
      },
    });
  }

  // ---- layout switch ----
  function applyLayout(mobile: boolean, first: boolean): void {
    const changed = mobile !== mobileLayout;
    mobileLayout = mobile;
    shell.classList.toggle('ne-mobile', mobile);
    shell.dataset.layout = mobile ? 'mobile' : 'desktop';
    if (mobile) {
      topbarMobile.append(nameEl, modeSwitch);
    } else {
      statusbar.prepend(nameEl);
      statusbar.append(modeSwitch);
    }
    if (!first && changed && isShowingRecents()) renderEmptyState(lastRecents);
  }

  const query = typeof win?.matchMedia === 'function' ? win.matchMedia(NARROW_QUERY) : null;
  applyLayout(query ? query.matches : false, true);
  query?.addEventListener('change', (event) => applyLayout(event.matches, false));

  // ---- creation ----
  shell.dataset.view = 'empty';
  shell.dataset.platform = options.platform.isMobile ? 'mobile' : 'desktop';
  shell.style.setProperty('--ne-editor-font-size', `${options.prefs.fontSize}px`);
  root.replaceChildren(shell);
  doc.title = t.appName;
  setMode('source');
  const active = docs.getActive();
  if (active) setText(nameEl, active.name);
  updateBack();

  return {
    element: shell,
    setStatus,
    setTabs,
    renderEmptyState,
    setMode,
    setTitle: (title) => {
      doc.title = title;
    },
    isShowingRecents,
    resumeEditor: () => {
      const current = docs.getActive();
      if (current) {
        shell.dataset.view = 'editor';
        // The recents screen hid the bar and blanked the name; bring them back
        // now rather than at the next cursor move.
        statusbar.hidden = !hasStatus;
        setText(nameEl, current.name);
      }
      updateBack();
    },
    setPrintTarget: (target) => {
      shell.dataset.print = target;
    },
    setModeAvailable: (available) => {
      modeSwitch.hidden = !available;
    },
    trackBusy,
  };
}

/**
 * Follows the on-screen keyboard of a phone-sized platform: the shell's
 * `--ne-keyboard-inset` is the height it covers, and `data-keyboard` is set
 * while it covers anything. Returns a function that stops following it.
 */
export function trackKeyboardInset(shell: HTMLElement, win: Window = window): () => void {
  const viewport = win.visualViewport;
  if (!viewport) return () => {};
  let frame: number | null = null;

  const apply = () => {
    frame = null;
    const covered = win.innerHeight - (viewport.height + viewport.offsetTop);
    const inset = covered > 1 ? Math.round(covered) : 0;
    shell.style.setProperty('--ne-keyboard-inset', `${inset}px`);
    if (inset > 0) shell.dataset.keyboard = 'true';
    else delete shell.dataset.keyboard;
  };
  // Resize and scroll fire in bursts while the keyboard slides; one
  // measurement per frame is enough.
  const schedule = () => {
    if (frame === null) frame = win.requestAnimationFrame(apply);
  };

  apply();
  viewport.addEventListener('resize', schedule);
  viewport.addEventListener('scroll', schedule);
  win.addEventListener('orientationchange', schedule);
  return () => {
    viewport.removeEventListener('resize', schedule);
    viewport.removeEventListener('scroll', schedule);
    win.removeEventListener('orientationchange', schedule);
    if (frame !== null) win.cancelAnimationFrame(frame);
  };
}
