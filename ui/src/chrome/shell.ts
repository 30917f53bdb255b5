// The window chrome around the editors: top bar with the tab strip, the status
// bar, the recents screen and the new-file sheet. It keeps no document state;
// the workspace feeds it tabs, status and recent files, and every control
// hands a command id to `onCommand`. Each part is built in its own file under
// `shell/`; this one puts them together and keeps what they share (which
// screen shows, the layout, the back button).

import { strings } from '../base/strings';
import type { ViewMode } from '../base/types';
import { createIcon } from './icons';
import { formatKeys, usesMacLabels } from './key-labels';
import { createBusyIndicator, type BusyMark } from './shell/busy-mark';
import { el, iconButton, keepFocus, setLabel, setText } from './shell/dom';
import { followNarrowQuery, placeForLayout } from './shell/layout';
import { createModeSwitch } from './shell/mode-switch';
import { createNewFileSheet } from './shell/new-file-sheet';
import { createRecentsScreen } from './shell/recents-screen';
import { createStatusBar, type StatusRecord } from './shell/status-bar';
import { createTabStrip, type TabRecord } from './shell/tabs';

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
  const tabStrip = createTabStrip(doc, onCommand);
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
  const sheet = createNewFileSheet(doc, onCommand);
  const overflowButton = iconButton(doc, 'ne-overflow', t.moreActions, '\u22ef');
  overflowButton.addEventListener('click', send('menu.overflow'));
  topbarEnd.append(themeButton, paletteButton, sheet.button, overflowButton);
  const busy = createBusyIndicator(doc, shell);
  topbar.append(back, tabStrip.element, busy.element, topbarMobile, topbarEnd);

  const body = el(doc, 'div', 'ne-body');
  const editorArea = el(doc, 'main', 'ne-editor-area', { 'data-region': 'editor' });
  const recents = createRecentsScreen(doc, options.platform.isMobile, onCommand);
  const formattingBar = el(doc, 'div', 'ne-formatting-bar');
  body.append(editorArea, recents.element, formattingBar, sheet.sheet);

  const status = createStatusBar(doc, onCommand);
  const statusbar = status.element;
  const nameEl = status.name;
  const modes = createModeSwitch(doc, shell, editorArea, onCommand);
  statusbar.append(modes.element);

  shell.append(topbar, body, statusbar);

  // ---- state ----
  let mobileLayout = false;
  let lastRecents: readonly string[] = [];
  let hasStatus = false;

  const isShowingRecents = () => shell.dataset.view === 'empty';

  function updateBack(): void {
    const onRecents = isShowingRecents();
    const active = docs.getActive();
    back.hidden = onRecents && (!active || !!active.path);
    setLabel(back, onRecents ? t.backToEditor : t.backToRecents);
  }

  function setTabs(list: readonly TabRecord[], activeId: string | null): void {
    sheet.close();
    const activeTab = tabStrip.render(list, activeId);
    if (list.length > 0) shell.dataset.view = 'editor';
    updateBack();
    // A tab opened far right, or reached with Ctrl+Tab, should not stay out of sight.
    if (activeTab) tabStrip.reveal(activeTab);
  }

  function setStatus(record: StatusRecord): void {
    hasStatus = true;
    statusbar.hidden = false;
    status.setFields(record);
    modes.setMode(record.mode);
  }

  function renderEmptyState(list: readonly string[]): void {
    sheet.close();
    lastRecents = list.slice();
    statusbar.hidden = true;
    setText(nameEl, mobileLayout ? t.appName : '');
    const history = recents.render(list, mobileLayout);
    shell.classList.toggle('ne-has-recents', history);
    shell.dataset.view = 'empty';
    updateBack();
  }

  // ---- layout switch ----
  const layoutParts = { shell, topbarMobile, statusbar, name: nameEl, modeSwitch: modes.element };
  followNarrowQuery(win, (mobile, first) => {
    const changed = mobile !== mobileLayout;
    mobileLayout = mobile;
    placeForLayout(layoutParts, mobile);
    if (!first && changed && isShowingRecents()) renderEmptyState(lastRecents);
  });

  // ---- creation ----
  shell.dataset.view = 'empty';
  shell.dataset.platform = options.platform.isMobile ? 'mobile' : 'desktop';
  shell.style.setProperty('--ne-editor-font-size', `${options.prefs.fontSize}px`);
  root.replaceChildren(shell);
  doc.title = t.appName;
  modes.setMode('source');
  const active = docs.getActive();
  if (active) setText(nameEl, active.name);
  updateBack();

  return {
    element: shell,
    setStatus,
    setTabs,
    renderEmptyState,
    setMode: modes.setMode,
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
      modes.element.hidden = !available;
    },
    trackBusy: busy.track,
  };
}
