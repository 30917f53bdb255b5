// Start-up of the interface page: the platform, the preferences, the views in
// the mount element, the theme, the host's events and the command dispatcher.
// Everything after the preferences have loaded runs in one go, so no view can
// be used before the whole page is wired.
import { redo, undo } from '@codemirror/commands';
import { openSearchPanel } from '@codemirror/search';
import type { Extension } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { hostBridge, type HostBridge } from './bridge';
import { createDocumentStore, type DocumentStore } from './documents';
import { createFlows, type Flows } from './flows';
import { errorText } from './names';
import { platform as chosenPlatform } from './platform';
import {
  changeFontSize,
  cycleTheme as cycleThemePreference,
  defaultPrefs,
  loadPrefs,
  updatePrefs as changePrefs,
  type PrefsEffects,
} from './prefs';
import { createSnapshotStore, offerRecovery } from './snapshots';
import { strings } from './strings';
import { createUnsavedWorkReport } from './unsaved-work';
import type { DocumentRecord, Platform, Prefs, ThemeId, ThemePref } from './types';
import { createWorkspace, folderOf, type Workspace } from './workspace';
import {
  commandKeymap,
  createCommandTable,
  formatKeys,
  type CommandContext,
  type CommandTable,
  type PaletteKind,
} from '../chrome/commands';
import { createOverflowMenu } from '../chrome/overflow-menu';
import { createPalette, type PaletteEntry } from '../chrome/palette';
import { createShell, trackKeyboardInset, type Shell } from '../chrome/shell';
import { showToast } from '../chrome/toast';
import { attachWheelZoom } from '../chrome/wheel-zoom';
import { installWindowKeys } from '../chrome/window-keys';
import { createWordCounter } from '../chrome/word-counter';
import { buildAccessoryBar } from '../editor/accessory-bar';
import type { EditorHandle } from '../editor/editor';
import { attachPinchZoom } from '../editor/pinch';
import { applyTransform, format as runFormat, formatTransforms } from '../editor/formatting';
import { localImageUrl } from '../base/local-image';
import { createReading, type Reading } from '../read/reading';

export { listenHost } from './platform';

// ---------------------------------------------------------------------------
// Theme and font size

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** Native window colours of the two themes; the page's first paint is night's. */
export const WINDOW_BACKGROUNDS: Readonly<Record<ThemeId, string>> = { night: '#15171c', ink: '#f5efe4' };

/** The theme on screen: `system` follows the dark-scheme query, light without one. */
export function resolvedTheme(theme: ThemePref, darkQuery: Pick<MediaQueryList, 'matches'> | null): ThemeId {
  if (theme === 'ink' || theme === 'night') return theme;
  return darkQuery?.matches ? 'night' : 'ink';
}

export interface ThemeTarget {
  prefs: Pick<Prefs, 'theme'>;
  /** "(prefers-color-scheme: dark)", or null where the page has no media queries. */
  darkQuery: MediaQueryList | null;
  platform: Pick<Platform, 'setWindowBackground'>;
  /** Every mounted editor. */
  editors(): Iterable<{ setTheme(theme: ThemeId): void }>;
  /** Carries `data-theme`; the page's root element unless given. */
  root?: HTMLElement;
}

export interface ThemeControl {
  resolvedTheme(): ThemeId;
  /** Paints the resolved theme: root attribute, editors, native window. */
  applyTheme(): void;
  /** Follows the system scheme while the preference is `system`; run after every theme change. */
  watchSystemTheme(): void;
}

export function createThemeControl(target: ThemeTarget): ThemeControl {
  let stopWatching: (() => void) | null = null;

  const current = () => resolvedTheme(target.prefs.theme, target.darkQuery);

  function applyTheme(): void {
    // The query is read afresh every time: a scheme switched while the window
    // was in the background is picked up at the next focus or resume even
    // when no change event arrived.
    const theme = current();
    (target.root ?? document.documentElement).dataset.theme = theme;
    for (const editor of target.editors()) editor.setTheme(theme);
    const paint = target.platform.setWindowBackground;
    if (paint) {
      try {
        paint(WINDOW_BACKGROUNDS[theme]).catch(() => {});
      } catch {
        // an unpainted window keeps its previous colour
      }
    }
  }

  function watchSystemTheme(): void {
    stopWatching?.();
    stopWatching = null;
    const query = target.darkQuery;
    if (target.prefs.theme !== 'system' || !query) return;
    // Inside the Linux host the query follows GTK's dark-theme preference.
    const onChange = () => applyTheme();
    if (typeof query.addEventListener === 'function') {
      query.addEventListener('change', onChange);
      stopWatching = () => query.removeEventListener('change', onChange);
    } else if (typeof query.addListener === 'function') {
      query.addListener(onChange);
      stopWatching = () => query.removeListener(onChange);
    }
  }

  return { resolvedTheme: current, applyTheme, watchSystemTheme };
}

/** The editor font size, as the style variable the style sheet reads. */
export function applyFontSize(editorArea: HTMLElement, prefs: Pick<Prefs, 'fontSize'>): void {
  editorArea.style.setProperty('--ne-editor-font-size', `${prefs.fontSize}px`);
}

// ---------------------------------------------------------------------------
// Command dispatch

/** What the dispatcher reaches; start-up hands it the live objects. */
export interface DispatchTargets {
  /** A command of the table, or a language command. */
  lookup(id: string): { run(): unknown } | undefined;
  overflow: { toggle(): void };
  /** The information dialog about the application. */
  showAbout(): Promise<unknown>;
  prefs: Prefs;
  updatePrefs(change: (prefs: Prefs) => void): void;
  openRecentFile(path: string): unknown;
  docs: Pick<DocumentStore, 'setActive' | 'close'>;
  activeEditor(): Pick<EditorHandle, 'view' | 'focus'> | null;
  shell: Pick<Shell, 'isShowingRecents' | 'resumeEditor' | 'renderEmptyState'>;
  toast(text: string): void;
}

const THEME_PREFS: readonly string[] = ['system', 'ink', 'night'];

function goToLine(editor: Pick<EditorHandle, 'view' | 'focus'> | null, arg: string): void {
  const wanted = arg.trim() === '' ? NaN : Number(arg);
  if (!Number.isFinite(wanted) || !editor) return;
  const doc = editor.view.state.doc;
  const line = doc.line(Math.min(Math.max(Math.round(wanted), 1), doc.lines));
  editor.view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
  editor.focus();
}

/**
 * The single entry for command ids from the host menu, the keys, the bars, the
 * menus and the palette. The first match wins; unknown ids do nothing.
 */
export function createRunCommand(t: DispatchTargets): (id: string) => Promise<void> {
  return async function runCommand(id: string): Promise<void> {
    const command = t.lookup(id);
    if (command) {
      await command.run();
      return;
    }
    if (id === 'menu.overflow') {
      t.overflow.toggle();
      return;
    }
    if (id === 'menu.about') {
      try {
        await t.showAbout();
      } catch (err) {
        t.toast(errorText(err));
      }
      return;
    }
    const argOf = (prefix: string) => (id.startsWith(prefix) ? id.slice(prefix.length) : null);
    let arg: string | null;
    if ((arg = argOf('theme.set:')) !== null) {
      const theme = arg;
      if (THEME_PREFS.includes(theme)) {
        t.updatePrefs((p) => {
          p.theme = theme as ThemePref;
        });
      }
      return;
    }
    if ((arg = argOf('file.openRecent:')) !== null) {
      await t.openRecentFile(arg);
      return;
    }
    if ((arg = argOf('tab.select:')) !== null) {
      t.docs.setActive(arg);
      return;
    }
    if ((arg = argOf('file.close:')) !== null) {
      try {
        await t.docs.close(arg);
      } catch (err) {
        t.toast(errorText(err));
      }
      return;
    }
    if ((arg = argOf('go.line:')) !== null) {
      goToLine(t.activeEditor(), arg);
      return;
    }
    if (id === 'recents.back') {
      if (t.shell.isShowingRecents()) t.shell.resumeEditor();
      else t.shell.renderEmptyState(t.prefs.recentFiles);
    }
  };
}

/** The information dialog: the host's message box, or an alert in a browser. */
export async function showAbout(bridge: HostBridge | null = hostBridge()): Promise<void> {
  const s = strings.app;
  const title = s.aboutTitle(s.appName, s.version);
  if (bridge) {
    await bridge.invoke('dialog.message', { title, message: s.aboutText, kind: 'info' });
    return;
  }
  window.alert(`${title}\n\n${s.aboutText}`);
}

// ---------------------------------------------------------------------------
// Host events and drops

export interface HostEventTargets {
  bridge: HostBridge | null;
  isMobile: boolean;
  requestQuit(): unknown;
  runCommand(id: string): Promise<void>;
}

/**
 * The menu, the close request and the exit hand-shake. A phone-sized host has
 * no quit flow, so nothing is subscribed there.
 */
export async function subscribeHostEvents(t: HostEventTargets): Promise<void> {
  const { bridge } = t;
  if (!bridge || t.isMobile) return;
  const quit = () => {
    try {
      Promise.resolve(t.requestQuit()).catch(() => {});
    } catch {
      // the quit flow reports its own failures
    }
  };
  const run = (id: string) => {
    t.runCommand(id).catch(() => {});
  };
  const events: Array<[string, (payload: unknown) => void]> = [
    ['ne:exit-requested', quit],
    ['ne:menu-quit', quit],
    ['ne:close-tab', () => run('file.close')],
    ['ne:menu', (payload) => {
      if (typeof payload === 'string') run(payload);
    }],
    // The host never closes the window itself: it forwards the close button here.
    ['window:close-requested', quit],
  ];
  for (const [event, handler] of events) {
    try {
      await bridge.listen(event, handler);
    } catch {
      // an event we cannot hear is one the user cannot send
    }
  }
}

export interface DropTargets {
  root: HTMLElement;
  bridge: HostBridge | null;
  isMobile: boolean;
  /** Paths dropped on the host's window. */
  importAndOpen(paths: string[]): unknown;
  /** File names dropped on the page in a browser. */
  openPaths(paths: string[]): unknown;
}

export function installDropTarget(t: DropTargets): void {
  if (t.bridge) {
    if (t.isMobile) return;
    // The host reads the dropped files itself and sends their paths; the
    // page's own drop event fires as well and is left alone.
    t.bridge
      .listen<unknown>('window:drop', (payload) => {
        if (Array.isArray(payload)) {
          const paths = payload.filter((p): p is string => typeof p === 'string');
          if (paths.length > 0) Promise.resolve(t.importAndOpen(paths)).catch(() => {});
        }
      })
      .catch(() => {});
    return;
  }
  t.root.addEventListener('dragover', (event) => event.preventDefault());
  t.root.addEventListener('drop', (event) => {
    event.preventDefault();
    const names = Array.from(event.dataTransfer?.files ?? [], (file) => file.name);
    if (names.length > 0) Promise.resolve(t.openPaths(names)).catch(() => {});
  });
}

// ---------------------------------------------------------------------------
// The reading view, over the store, the workspace and the shell.

type ReadView = Reading;

interface ReadViewOptions {
  scroller: HTMLElement;
  listing: HTMLElement;
  docs: DocumentStore;
  prefs: Prefs;
  platform: Platform;
  shell: Shell;
  /** The workspace is made after the read view, which it calls on mode changes. */
  workspace(): Workspace;
  toast(text: string): void;
}

function createReadView(o: ReadViewOptions): ReadView | null {
  return createReading({
    scroller: o.scroller,
    listing: o.listing,
    activeDocument: () => o.docs.getActive(),
    loadedText: (id) => o.docs.loadedText(id) ?? null,
    editorFor: (id) => o.workspace().editorFor(id),
    effectiveMode: () => o.workspace().effectiveMode(),
    setMode: (mode) => o.workspace().setMode(mode),
    folderOf,
    math: () => o.prefs.math !== false,
    openExternal: (url) => o.platform.openExternal(url),
    setPrintTarget: (target) => o.shell.setPrintTarget(target),
    showFailure: (err) => o.toast(errorText(err)),
  });
}

/**
 * The style sheet's print rules hold while the root carries data-printing.
 * The host sets it around its own print operations; this covers the page's
 * own printing (a browser's print, the fallback when the host cannot print).
 */
export function installPrintLayout(root: HTMLElement): void {
  window.addEventListener('beforeprint', () => {
    root.dataset.printing = 'true';
  });
  window.addEventListener('afterprint', () => {
    delete root.dataset.printing;
  });
}

/** True for Ctrl+F (Cmd+F on a Mac) without Alt or Shift, in either letter case. */
export function isFindKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f';
}

/** Find while reading: back to the editor, with its search panel open. */
function installReadFindKey(readView: ReadView | null, workspace: Workspace): void {
  if (!readView) return;
  window.addEventListener(
    'keydown',
    (event) => {
      if (workspace.effectiveMode() !== 'read' || !isFindKey(event)) return;
      event.preventDefault();
      event.stopPropagation();
      workspace.setMode('source');
      const editor = workspace.activeEditor();
      if (!editor) return;
      editor.focus();
      openSearchPanel(editor.view);
    },
    true,
  );
}

// ---------------------------------------------------------------------------
// Collaborators whose modules have not landed yet. Each stand-in does nothing
// visible; its call sites already have the final shape.

/** The accessory bar of phone-sized screens: formatting, Undo and Redo on the active editor. */
function appendAccessoryBar(container: HTMLElement, workspace: Workspace): boolean {
  const onEditor = (run: (view: EditorView) => boolean) => () => {
    const editor = workspace.activeEditor();
    if (!editor) return;
    run(editor.view);
    editor.focus();
  };
  container.appendChild(
    buildAccessoryBar({
      transforms: formatTransforms,
      // The bar shows only beside Markdown outside Read: no gate, no mode switch.
      onTransform: (transform) => applyTransform(workspace.activeEditor()?.view, transform),
      onUndo: onEditor(undo),
      onRedo: onEditor(redo),
    }),
  );
  return true;
}

/** A formatting transform on the active editor; Read is left for Live first. */
function applyFormat(workspace: Workspace, id: string): void {
  runFormat(
    {
      effectiveMode: () => workspace.effectiveMode(),
      setMode: (mode) => workspace.setMode(mode),
      activeView: () => workspace.activeEditor()?.view ?? null,
    },
    id,
  );
}

// ---------------------------------------------------------------------------
// Start-up

export interface StartOptions {
  /** Used in place of the platform chosen for this page. */
  platform?: Platform;
}

function required<T extends Element>(root: ParentNode, selector: string, failure: string): T {
  const found = root.querySelector<T>(selector);
  if (!found) throw new Error(failure);
  return found;
}

export async function startApp(options: StartOptions = {}): Promise<void> {
  const s = strings.app;

  // 1. Platform; Mac key symbols only on a Mac that is not phone-sized.
  const platform = options.platform ?? chosenPlatform;
  const bridge = hostBridge();
  const macKeys = !platform.isMobile && typeof navigator !== 'undefined' && navigator.userAgent.includes('Macintosh');

  // 2. Mount element.
  const root = document.getElementById('app');
  if (!root) throw new Error(s.missingMount);

  // 3. Preferences: the only wait before the views exist. A store that cannot
  // be read at all must not leave a blank window: defaults stand in, and the
  // failure is shown once the page is up.
  let prefs: Prefs;
  let prefsFailure: unknown = null;
  try {
    prefs = await loadPrefs(platform.prefs, platform.isMobile);
  } catch (err) {
    prefs = defaultPrefs(platform.isMobile);
    prefsFailure = err;
  }

  // 4. The dark-scheme query.
  const darkQuery = typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;

  // 5. Page state. Objects made in later steps are reached through these
  // bindings; nothing calls them before start-up has finished.
  const toast = (text: string) => showToast(text);
  let paletteKind: PaletteKind = 'commands';
  let workspace: Workspace | null = null;
  let flows: Flows | null = null;
  let table: CommandTable | null = null;
  let keymap: Extension = [];
  let editorArea: HTMLElement | null = null;
  let chrome: Shell | null = null;

  const snapshots = createSnapshotStore({
    kv: platform.prefs,
    stat: (path) => platform.statDocument(path),
    onSkip: (_id, name) => toast(strings.snapshots.tooLarge(name)),
  });
  const wordCounter = createWordCounter();

  const theme = createThemeControl({
    prefs,
    darkQuery,
    platform,
    editors: () => workspace?.allEditors() ?? [],
  });
  const prefsEffects: PrefsEffects = {
    store: platform.prefs,
    prefs,
    applyFontSize: () => {
      if (editorArea) applyFontSize(editorArea, prefs);
    },
    applyTheme: () => theme.applyTheme(),
    watchSystemTheme: () => theme.watchSystemTheme(),
    remountEditor: () => workspace?.remountEditor(),
  };
  const updatePrefs = (change: (p: Prefs) => void) => changePrefs(prefsEffects, change);

  // 6. Document store. The flows are made once the workspace exists; the
  // store calls back into them only after start-up has finished.
  const reportUnsavedWork = createUnsavedWorkReport(bridge);
  const docs = createDocumentStore({
    platform,
    prefs,
    getEditorText: (id) => workspace?.editorText(id) ?? null,
    dialogs: { confirmUnsaved: (name) => (flows ? flows.confirmUnsaved(name) : 'cancel') },
    onSaved: (doc: DocumentRecord) => flows?.documentSaved(doc.id),
    onClosed: (id) => flows?.documentClosed(id),
    onChanged: () => {
      workspace?.refreshWorkspace();
      reportUnsavedWork(docs.getAll());
    },
    busy: (text) => chrome?.trackBusy(text) ?? (() => {}),
  });
  reportUnsavedWork([]);

  const runCommand = createRunCommand({
    lookup: (id) => table?.find(id),
    overflow: { toggle: () => overflow.toggle() },
    showAbout: () => showAbout(bridge),
    prefs,
    updatePrefs,
    openRecentFile: (path) => flows?.openRecentFile(path),
    docs,
    activeEditor: () => workspace?.activeEditor() ?? null,
    shell: { isShowingRecents: () => shell.isShowingRecents(), resumeEditor: () => shell.resumeEditor(), renderEmptyState: (r) => shell.renderEmptyState(r) },
    toast,
  });
  const send = (id: string) => {
    runCommand(id).catch(() => {});
  };

  // 7. Window chrome.
  const shell = createShell({ root, docs, prefs, platform, onCommand: send });
  chrome = shell;

  // 8. Nothing is open yet, so the effective mode is source.
  shell.setMode('source');
  shell.renderEmptyState(prefs.recentFiles);
  if (platform.isMobile) trackKeyboardInset(shell.element);

  // 9. Overflow menu.
  const overflowButton = required<HTMLElement>(root, '.ne-overflow', s.missingOverflow);
  const overflow = createOverflowMenu({
    anchor: overflowButton,
    parent: root.querySelector<HTMLElement>('.ne-body') ?? root,
    onCommand: send,
    recents: () => prefs.recentFiles,
    canExportPdf: () => platform.canExportPdf,
    theme: () => prefs.theme,
    isMobile: platform.isMobile,
  });

  // 10. Editor area, with the read scroller and the print listing.
  const area = required<HTMLElement>(root, '.ne-editor-area', s.missingEditorArea);
  editorArea = area;
  const readScroller = document.createElement('div');
  readScroller.className = 'ne-read-scroller';
  readScroller.tabIndex = -1;
  readScroller.hidden = true;
  const listing = document.createElement('div');
  listing.className = 'ne-listing';
  listing.setAttribute('aria-hidden', 'true');
  listing.appendChild(document.createElement('pre'));
  area.append(readScroller, listing);

  // 11. Read-only badge in the status bar.
  const badge = document.createElement('span');
  badge.className = 'ne-status ne-readonly';
  badge.textContent = s.readOnlyBadge;
  badge.hidden = true;
  const statusBar = root.querySelector<HTMLElement>('.ne-statusbar');
  if (!statusBar || !root.querySelector('.ne-mode')) throw new Error(s.missingStatusBar);
  statusBar.appendChild(badge);

  const readView = createReadView({ scroller: readScroller, listing, docs, prefs, platform, shell, workspace: () => ws, toast });
  const ws = createWorkspace({
    docs,
    prefs,
    platform,
    chrome: shell,
    editorArea: area,
    readScroller,
    readOnlyBadge: badge,
    accessory: () => (accessoryBuilt ? accessory : null),
    showToast: toast,
    wordCounter,
    resolvedTheme: () => theme.resolvedTheme(),
    afterEdit: (id) => flows?.afterEdit(id),
    commandKeymap: () => keymap,
    readView,
    imageUrl: (url) => localImageUrl(url, bridge !== null),
  });
  workspace = ws;
  const fl = createFlows({ platform, prefs, docs, workspace: ws, shell, snapshots, bridge, toast });
  flows = fl;

  // 12. Accessory bar on phone-sized screens.
  const accessory = root.querySelector<HTMLElement>('.ne-accessory');
  const accessoryBuilt = platform.isMobile && accessory !== null && appendAccessoryBar(accessory, ws);

  // 13. Command context, command table and palette.
  const context: CommandContext = {
    platform,
    docs,
    prefs,
    openFiles: () => fl.openFiles(),
    saveActive: () => fl.saveActive(),
    saveActiveAs: () => fl.saveActiveAs(),
    closeActive: () => fl.closeActive(),
    shareActive: () => fl.shareActive(),
    setMode: (mode) => ws.setMode(mode),
    cycleTheme: () => cycleThemePreference({ updatePrefs, resolvedTheme: () => theme.resolvedTheme() }),
    remountEditor: () => ws.remountEditor(),
    activeEditor: () => ws.activeEditor(),
    activeText: () => readView?.activeText() ?? null,
    ensureReadView: async () => readView?.ensureReadView(),
    preparePrint: async () => readView?.preparePrint(),
    htmlForClipboard: async (text) => (await import('../read/clipboard')).htmlForClipboard(text),
    format: (id) => applyFormat(ws, id),
    updatePrefs,
    openPalette: (kind) => {
      paletteKind = kind;
      palette.open();
    },
    togglePalette: () => {
      paletteKind = 'commands';
      palette.toggle();
    },
    openSearch: (replace) => {
      // The search lives in the editor: leave Read for it.
      if (ws.effectiveMode() === 'read') ws.setMode('source');
      const editor = ws.activeEditor();
      if (!editor) return;
      editor.focus();
      openSearchPanel(editor.view);
      if (replace) {
        const field = editor.view.dom.querySelector<HTMLInputElement>('.cm-search input[name=replace]');
        field?.focus();
        field?.select();
      }
    },
    toast,
  };
  const commands = createCommandTable(context);
  table = commands;
  keymap = commandKeymap(commands.commands, runCommand);
  installWindowKeys(window, commands.commands.filter((c) => c.anywhere), runCommand, macKeys);
  const palette = createPalette({
    commands: (): readonly PaletteEntry[] =>
      paletteKind === 'languages'
        ? commands.languageCommands
        : [...commands.commands, ...prefs.recentFiles.map((path) => ({ id: `file.openRecent:${path}`, title: path }))],
    onRun: send,
    formatKeys: (keys) => formatKeys(keys, macKeys),
  });

  // 14. Dropped files.
  installDropTarget({
    root,
    bridge,
    isMobile: platform.isMobile,
    importAndOpen: (paths) => fl.importAndOpen(paths),
    openPaths: (paths) => fl.openPaths(paths),
  });

  // 15. Files opened from outside while running.
  try {
    platform.onOpenWithFiles((paths) => {
      fl.importAndOpen(paths).catch(() => {});
    });
  } catch {
    // files from outside will not arrive; everything else works
  }

  // 16. Files that arrived before the page asked, the command line included.
  if (platform.takeOpenWithFiles) {
    platform
      .takeOpenWithFiles()
      .then((paths) => (paths.length > 0 ? fl.importAndOpen(paths) : undefined))
      .catch(() => {});
  }

  // 17-19. Coming back to the window: write pending snapshots when leaving,
  // look for changes on disk and the system scheme when returning.
  const flushSnapshots = () => {
    snapshots.flush().catch(() => {});
  };
  try {
    platform.onResume(() => {
      flushSnapshots();
      fl.checkExternalChange().catch(() => {});
      theme.applyTheme();
    });
  } catch {
    // resume notices are a convenience
  }
  window.addEventListener('focus', () => {
    fl.checkExternalChange().catch(() => {});
    theme.applyTheme();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushSnapshots();
    else theme.applyTheme();
  });

  // 20. Find key while reading; the print layout around the page's own printing.
  installReadFindKey(readView, ws);
  installPrintLayout(document.documentElement);

  // 21. Font size and theme.
  applyFontSize(area, prefs);
  theme.applyTheme();

  // 22. Pinch-to-zoom changes the font size, except in Read.
  attachPinchZoom({
    element: area,
    size: () => prefs.fontSize,
    onSize: (size) =>
      updatePrefs((p) => {
        p.fontSize = size;
      }),
    enabled: () => ws.effectiveMode() !== 'read',
  });

  // Ctrl with the wheel changes the text size, as the keys do.
  attachWheelZoom({
    element: root,
    onStep: (step) => changeFontSize({ prefs, updatePrefs, toast }, step),
  });

  // 23. Bring the window to the front.
  if (platform.showWindow) platform.showWindow().catch(() => {});

  // 24-26.
  theme.watchSystemTheme();
  void subscribeHostEvents({ bridge, isMobile: platform.isMobile, requestQuit: () => fl.requestQuit(), runCommand });
  void offerRecovery({ snapshots, newRecovered: (snap) => docs.newRecovered(snap), showToast: toast });

  if (prefsFailure !== null) toast(s.prefsUnreadable(errorText(prefsFailure)));
  document.documentElement.dataset.ready = 'true';
  // Benchmarks read start-up time from this mark.
  performance.mark('tolvane:data-ready');
}
