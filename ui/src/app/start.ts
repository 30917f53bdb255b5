// Start-up of the interface page: the composition root. It builds every part
// in the order the data flows (platform, preferences, documents, window
// chrome, editors and reading view, user flows, commands), then wires the
// listeners. Everything after the preferences have loaded runs in one go, so
// no view can be used before the whole page is wired. A few parts call each
// other both ways (the store asks the workspace for editor text, the
// workspace reads the store); those calls go through closures over the
// finished parts and are never made before start-up ends.
import { errorText } from '../base/names';
import { localImageUrl } from '../base/local-image';
import { afterPaint } from '../base/paint';
import { strings } from '../base/strings';
import type { DocumentRecord, Platform } from '../base/types';
import { commandKeymap, createCommandTable, createRunCommand, formatKeys, type PaletteKind } from '../chrome/commands';
import { createOverflowMenu } from '../chrome/overflow-menu';
import { createPalette, type PaletteEntry } from '../chrome/palette';
import { moveRegion } from '../chrome/regions';
import { installAnnouncer } from '../chrome/announcer';
import { createShortcutsSheet } from '../chrome/shortcuts-sheet';
import { commandEntries } from './palette-entries';
import { runLineEdit } from './line-edits';
import { createMenuChecks } from './menu-checks';
import { createShell } from '../chrome/shell';
import { createNoticeBar } from '../chrome/notice-bar';
import { trackKeyboardInset } from '../chrome/shell/keyboard-inset';
import { createNotices } from '../chrome/notices';
import { showToast } from '../chrome/toast';
import { attachWheelZoom } from '../chrome/wheel-zoom';
import { installWindowKeys } from '../chrome/window-keys';
import { mountFormattingBar } from '../editor/formatting-bar';
import { format as runFormat } from '../editor/formatting';
import { attachPinchZoom } from '../editor/pinch';
import { createWordCounter } from '../editor/word-counter';
import { outlineOf } from '../editor/outline';
import { createReading } from '../read/reading';
import { showAbout } from './about';
import { hostBridge } from './bridge';
import { createDocumentStore, isLocked, saveFolder, suggestedSaveName } from './documents';
import { installReadFindKey, openEditorSearch } from './find-while-reading';
import { createFlows } from './flows';
import { createUnsavedQuestion } from './flows/close';
import { installDropTarget } from './drop-target';
import { createPictureInsert, installPicturePaste } from './picture-insert';
import { watchOpenFiles as watchFiles } from './file-watch';
import { subscribeHostEvents } from './host-events';
import { platform as chosenPlatform } from './platform';
import { wireFolders } from './folder-wiring';
import {
  addRecent,
  changeFontSize,
  createPreferenceActions,
  defaultPrefs,
  loadPrefs,
  updatePrefs as changePrefs,
  type Prefs,
} from './prefs';
import { trimFontStacks } from './font-stacks';
import { installPrintLayout } from './print-layout';
import { installTestHook } from './test-hook';
import { editorEdits, offerRecovery } from './recovery';
import { createSession } from './session';
import { createSnapshotStore } from './snapshots';
import { createHostVault, createKvVault } from './snapshot-vault';
import { damageNotice } from './store-damage';
import { createProtectionNotice } from './protection-notice';
import { createThemeControl, DARK_SCHEME_QUERY } from './theme-control';
import { setEditorFontFamily, setEditorFontSize } from '../editor/font-size';
import { createUnsavedWorkReport } from './unsaved-work';
import { createWorkspace, folderOf } from './workspace';
import { goalEntries, numberEntry, writingModesOf } from './writing';
import { buildEditorArea, required } from './editor-area';
import { createPreferencesPanel } from './preferences-panel';
import { pageLocale } from '../base/locale';

export interface StartOptions {
  /** Used in place of the platform chosen for this page. */
  platform?: Platform;
}

/** The preferences; a store that cannot be read at all gives the defaults and its failure. */
async function preferences(platform: Platform): Promise<{ prefs: Prefs; failure: unknown }> {
  try {
    return { prefs: await loadPrefs(platform.prefs, platform.isMobile), failure: null };
  } catch (err) {
    return { prefs: defaultPrefs(platform.isMobile), failure: err };
  }
}

export async function startApp(options: StartOptions = {}): Promise<void> {
  const s = strings.app;

  // Platform and mount element; Mac key symbols only on a Mac that is not phone-sized.
  const platform = options.platform ?? chosenPlatform;
  const bridge = hostBridge();
  const macKeys = !platform.isMobile && typeof navigator !== 'undefined' && navigator.userAgent.includes('Macintosh');
  const root = document.getElementById('app');
  if (!root) throw new Error(s.missingMount);
  // The language the strings were put in; a right-to-left one mirrors the chrome.
  document.documentElement.lang = pageLocale.tag;
  document.documentElement.dir = pageLocale.dir;

  // Preferences: the only wait before the views exist. Defaults stand in for
  // a store that cannot be read, and the failure is shown once the page is up.
  // Meanwhile the font stacks lose the families the web view would not take,
  // before anything is laid out in them.
  const [{ prefs, failure: prefsFailure }] = await Promise.all([
    preferences(platform),
    trimFontStacks(document.documentElement, platform.fontFamilies?.bind(platform)),
  ]);

  const toast = (text: string) => showToast(text);
  const writingModes = () => writingModesOf(prefs);
  // A damaged store file was found while the preferences loaded (or is, at a
  // later save): said once, until dismissed.
  const notices = createNotices();
  platform.prefs.onDamage?.((damage) => notices.show(damageNotice(damage)));
  const darkQuery = typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;
  const theme = createThemeControl({ prefs, darkQuery, platform, editors: () => workspace.allEditors() });

  // The host menu's check items follow every change of the settings.
  const reportMenuChecks = createMenuChecks(bridge);
  const updatePrefs = (change: (p: Prefs) => void) => {
    changePrefs(
      {
        store: platform.prefs,
        prefs,
        applyFontSize: () => setEditorFontSize(editorArea.area, prefs.fontSize, workspace.allEditors()),
        applyTheme: () => theme.applyTheme(),
        watchSystemTheme: () => theme.watchSystemTheme(),
        remountEditor: () => workspace.remountEditor(),
        applySpelling: () => {
          for (const editor of workspace.allEditors()) editor.setSpelling(prefs.spelling);
        },
        applyReadOutline: () => readView.setOutline(prefs.readOutline),
        applyWritingModes: () => {
          for (const editor of workspace.allEditors()) editor.setWritingModes(writingModes());
        },
        applyGoal: () => workspace.updateStatus(),
        applyFontFamily: () => setEditorFontFamily(editorArea.area, prefs.fontFamily, workspace.allEditors()),
        applyMath: () => {
          void readView.refreshReadView(false);
          // Live typesets math by the same setting.
          workspace.applyMode();
        },
      },
      change,
    );
    reportMenuChecks(table.commands);
    preferencesSheet.refresh();
  };

  // Documents: snapshots of unsaved text, the store, the report of unsaved work to the host.
  const snapshots = createSnapshotStore({
    vault: bridge ? createHostVault((name, args) => bridge.invoke(name, args)) : createKvVault(platform.prefs),
    legacy: { kv: platform.prefs, stat: (path) => platform.statDocument(path) },
    onProtection: createProtectionNotice(notices),
  });
  const reportUnsavedWork = createUnsavedWorkReport(bridge);
  const docs = createDocumentStore({
    platform,
    prefs,
    getEditorText: (id) => workspace.editorText(id),
    textSaved: (id) => workspace.textSaved(id),
    dialogs: { confirmUnsaved: createUnsavedQuestion({ bridge }) },
    onSaved: (doc: DocumentRecord) => {
      workspace.formSaved(doc);
      flows.documentSaved(doc.id);
    },
    onClosed: (id) => flows.documentClosed(id),
    onChanged: () => {
      workspace.refreshWorkspace();
      flows.refreshNotice();
      watchOpenFiles();
      folderParts.control?.activeChanged();
      reportUnsavedWork(docs.getAll());
      session.changed();
    },
    busy: (text) => shell.trackBusy(text),
  });
  reportUnsavedWork([]);

  // Window chrome. Nothing is open yet, so the effective mode is source.
  const send = (id: string) => {
    runCommand(id).catch(() => {});
  };
  const shell = createShell({ root, docs, prefs, platform, onCommand: send });
  installAnnouncer(document);
  shell.setMode('source');
  shell.renderEmptyState(prefs.recentFiles);
  if (platform.isMobile) trackKeyboardInset(shell.element);
  const overflow = createOverflowMenu({
    anchor: required<HTMLElement>(root, '.ne-overflow', s.missingOverflow),
    parent: root.querySelector<HTMLElement>('.ne-body') ?? root,
    onCommand: send,
    recents: () => prefs.recentFiles,
    canExportPdf: () => platform.canExportPdf,
    theme: () => prefs.theme,
    isMobile: platform.isMobile,
  });

  // Editors and the reading view.
  const editorArea = buildEditorArea(root, () => send('enc.reopen'));
  const preferencesSheet = createPreferencesPanel({
    parent: root,
    prefs,
    platform,
    updatePrefs,
    offersSession: bridge !== null && platform.keepsSession === true,
    onClose: () => workspace.activeEditor()?.focus(),
  });
  const readView = createReading({
    scroller: editorArea.readScroller,
    listing: editorArea.listing,
    activeDocument: () => docs.getActive(),
    loadedText: (id) => docs.loadedText(id) ?? null,
    editorFor: (id) => workspace.editorFor(id),
    effectiveMode: () => workspace.effectiveMode(),
    setMode: (mode) => workspace.setMode(mode),
    folderOf,
    math: () => prefs.math !== false,
    outline: prefs.readOutline,
    headings: () => {
      const doc = docs.getActive();
      const editor = doc && workspace.editorFor(doc.id);
      return doc?.languageId === 'markdown' && editor ? outlineOf(editor.view.state, true) : [];
    },
    pickHeading: (line) => goToOutlineLine(line),
    openExternal: (url) => folderParts.followLink(url),
    setPrintTarget: (target) => shell.setPrintTarget(target),
    showFailure: (err) => toast(errorText(err)),
    busy: (doc, share) =>
      shell.trackBusy(
        share === undefined
          ? strings.documents.rendering(doc.name)
          : strings.documents.renderingShare(doc.name, Math.floor(share * 100)),
      ),
  });
  const formattingBar = platform.isMobile ? root.querySelector<HTMLElement>('.ne-formatting-bar') : null;
  const workspace = createWorkspace({
    docs,
    prefs,
    // A Ctrl+click in Live follows links to other notes as a click in Read does.
    platform: { openExternal: (url) => folderParts.followLink(url), assistiveTechnology: platform.assistiveTechnology },
    chrome: shell,
    editorArea: editorArea.area,
    readScroller: editorArea.readScroller,
    readOnlyBadge: editorArea.badge,
    formattingBar: () => formattingBar,
    showToast: toast,
    wordCounter: createWordCounter(),
    resolvedTheme: () => theme.resolvedTheme(),
    afterEdit: (id) => flows.afterEdit(id),
    onDocChanges: (id, before, changes, after) => snapshots.edited(id, before, changes, after),
    onViewChange: () => session.changed(),
    commandKeymap: () => keymap,
    writingModes: () => writingModes(),
    readView,
    imageUrl: (url) => localImageUrl(url, bridge !== null),
  });
  // The formatting bar of phone-sized screens.
  if (formattingBar) mountFormattingBar(formattingBar, () => workspace.activeEditor());

  // The files of the last session, kept as they change and brought back at
  // the next start: on the desktop, where a path can be opened again.
  const canRestore = bridge !== null && platform.keepsSession === true;
  const session = createSession({
    kv: platform.prefs,
    enabled: () => canRestore && prefs.reopenSession,
    docs,
    workspace,
    readView,
    stat: (path) => platform.statDocument(path),
    reportFailures: (lines) => notices.show({ title: strings.session.notReopened(lines.length), lines }),
    afterPaint,
  });
  let scrollNoted = false;
  editorArea.area.addEventListener(
    'scroll',
    () => {
      if (scrollNoted) return;
      scrollNoted = true;
      requestAnimationFrame(() => {
        scrollNoted = false;
        session.scrolled();
      });
    },
    // Scrolls of the editors and the article inside the area.
    { capture: true, passive: true },
  );

  // The folder in the side panel, quick open and links between notes.
  const folderParts = wireFolders({
    platform,
    bridge,
    body: root.querySelector<HTMLElement>('.ne-body') ?? root,
    docs,
    recentFiles: () => prefs.recentFiles,
    addRecent: (path) => addRecent(platform.prefs, prefs, path),
    // The commands with their settings' states; quick open adds the files.
    commands: () => commandEntries({ commands: table.commands, openDocuments: [], recentFiles: [] }),
    openPath: (path) => flows.openPath(path),
    recheckFile: (path) => void flows.fileChanged(path).catch(() => {}),
    focusEditor: () => workspace.activeEditor()?.focus(),
    goToLine: (line) => goToOutlineLine(line),
    editorText: (id) => workspace.editorText(id),
    selectAt: (line, column, length) => selectInEditor(line, column, length),
    toast,
    filesUpdated: () => palette.refresh(),
  });

  // What the user does with files: open, save, close, autosave, changes on disk, quit.
  const noticeBar = createNoticeBar(editorArea.area, strings.documents.noticeLabel);
  const flows = createFlows({
    platform,
    prefs,
    docs,
    workspace,
    shell,
    snapshots,
    bridge,
    toast,
    session,
    folder: folderParts.control ?? undefined,
    showNotice: (notice) => noticeBar.show(notice),
  });
  const watchOpenFiles = watchFiles({
    platform,
    documents: () => docs.getAll(),
    fileChanged: (path) => flows.fileChanged(path),
  });

  // Commands, their keys and the palette.
  let paletteKind: PaletteKind = 'commands';
  const table = createCommandTable({
    platform,
    docs,
    preferences: createPreferenceActions({ prefs, updatePrefs, toast, resolvedTheme: () => theme.resolvedTheme() }),
    recentFiles: () => prefs.recentFiles,
    openRecentFile: (path) => flows.openRecentFile(path),
    saveName: suggestedSaveName,
    saveFolder,
    openFiles: () => flows.openFiles(),
    saveActive: () => flows.saveActive(),
    saveActiveAs: () => flows.saveActiveAs(),
    closeActive: () => flows.closeActive(),
    shareActive: () => flows.shareActive(),
    reopenWithEncoding: (encoding) => flows.reopenWithEncoding(encoding),
    convertForm: (change) => flows.convertForm(change),
    saveWithEncoding: (encoding) => flows.saveWithEncoding(encoding),
    setMode: (mode) => workspace.setMode(mode),
    viewMode: () => workspace.effectiveMode(),
    remountEditor: () => workspace.remountEditor(),
    activeEditor: () => workspace.activeEditor(),
    activeText: () => readView?.activeText() ?? null,
    ensureReadView: async () => readView?.ensureReadView(),
    preparePrint: async () => readView?.preparePrint(),
    htmlForClipboard: (text) => readView.htmlForClipboard(text),
    htmlPiecesForClipboard: (text) => readView.htmlPiecesForClipboard(text),
    standaloneHtml: (title) => readView.standaloneHtml(title),
    format: (id) =>
      runFormat(
        {
          effectiveMode: () => workspace.effectiveMode(),
          setMode: (mode) => workspace.setMode(mode),
          activeView: () => workspace.activeEditor()?.view ?? null,
          toast,
        },
        id,
      ),
    openPalette: async (kind) => {
      if (kind === 'outline') {
        // Right after opening, the document's language may still be on its way.
        await workspace.activeEditor()?.languageReady();
        if (outlineEntries().length === 0) {
          toast(strings.commands.noOutline);
          return;
        }
      }
      paletteKind = kind;
      palette.open();
    },
    goToOutlineLine: (line) => goToOutlineLine(line),
    togglePalette: () => {
      paletteKind = 'commands';
      folderParts.quickOpen.prepare();
      palette.toggle();
    },
    openSearch: (replace) => openEditorSearch(workspace, replace),
    setting: (name) => prefs[name],
    editLines: (edit) => runLineEdit(workspace, edit),
    toggleShortcuts: () => shortcuts.toggle(),
    moveRegion: (step) => moveRegion(document, step),
    toggleOverflow: () => overflow.toggle(),
    openPreferences: () => preferencesSheet.open(),
    showAbout: () => showAbout(bridge),
    recents: {
      isShowing: () => shell.isShowingRecents(),
      show: (recent) => shell.renderEmptyState([...recent]),
      resumeEditor: () => shell.resumeEditor(),
    },
    toast,
    busy: (text) => shell.trackBusy(text),
    folder: folderParts.control
      ? {
          openFolder: () => folderParts.control?.pick(),
          toggleSidePanel: () => folderParts.control?.toggleVisible(),
          toggleHidden: () => folderParts.control?.toggleHidden(),
          openAt: (arg) => folderParts.openAt(arg),
          findInFolder: () => folderParts.findInFolder(),
        }
      : undefined,
  });
  const runCommand = createRunCommand(table);
  const keymap = commandKeymap(table.commands, runCommand);
  installWindowKeys(
    window,
    table.commands.filter((c) => c.anywhere),
    runCommand,
    macKeys,
  );
  const palette = createPalette({
    commands: (): readonly PaletteEntry[] => {
      const formLists = formEntries(paletteKind);
      if (formLists) return formLists;
      return paletteKind === 'languages'
        ? table.languageCommands
        : paletteKind === 'indentation'
          ? table.indentationCommands
          : paletteKind === 'outline'
            ? outlineEntries()
            : paletteKind === 'goal'
              ? goalEntries(table.goalCommands, prefs.sessionGoal)
              : commandEntries({
                  commands: table.commands,
                  openDocuments: docs.getAll(),
                  recentFiles: prefs.recentFiles,
                });
    },
    onRun: send,
    numberEntry: (n) => numberEntry(paletteKind === 'goal', n),
    formatKeys: (keys) => formatKeys(keys, macKeys),
    placeholder: () => {
      const p = strings.commands.formPlaceholders;
      const name = docs.getActive()?.name ?? '';
      if (paletteKind === 'reopenEncoding') return p.reopen(name);
      if (paletteKind === 'saveEncoding') return p.save(name);
      if (paletteKind === 'eol') return p.eol(name);
      if (paletteKind === 'encodingActions') return p.actions;
      if (paletteKind === 'goal') return strings.commands.goalPlaceholder;
      return null;
    },
    startOn: () =>
      (
        formEntries(paletteKind) ?? (paletteKind === 'goal' ? goalEntries(table.goalCommands, prefs.sessionGoal) : null)
      )?.find((e) => e.hint === strings.commands.current)?.id ?? null,
    search: (query) => (paletteKind === 'commands' ? folderParts.quickOpen.search(query) : null),
  });

  const shortcuts = createShortcutsSheet({
    commands: () => table.commands,
    formatKeys: (keys) => formatKeys(keys, macKeys),
  });
  reportMenuChecks(table.commands);

  // The encoding and line-ending lists, the active document's own marked.
  function formEntries(kind: PaletteKind): PaletteEntry[] | null {
    const doc = docs.getActive();
    const mark = (list: readonly PaletteEntry[], current: string) =>
      list.map((c) => (c.id.endsWith(`:${current}`) ? { ...c, hint: strings.commands.current } : c));
    if (kind === 'encodingActions') return [...table.encodingActionCommands];
    if (kind === 'reopenEncoding') return mark(table.reopenEncodingCommands, doc?.encoding ?? '');
    if (kind === 'saveEncoding') return mark(table.saveEncodingCommands, doc?.encoding ?? '');
    if (kind === 'eol') return mark(table.eolCommands, doc && !doc.mixedEol ? doc.eol : '');
    return null;
  }

  // The outline of the active document for the palette, and the jump to an entry.
  function outlineEntries(): PaletteEntry[] {
    const doc = docs.getActive();
    const editor = workspace.activeEditor();
    if (!doc || !editor) return [];
    return outlineOf(editor.view.state, doc.languageId === 'markdown').map((item) => ({
      id: `go.outline:${item.line}`,
      title: item.title,
      depth: item.depth,
      hint: item.kind,
    }));
  }
  // A match found in a folder, selected and scrolled to.
  function selectInEditor(line: number, column: number, length: number): void {
    const editor = workspace.activeEditor();
    if (!editor) return;
    const doc = editor.view.state.doc;
    const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
    const from = Math.min(at.from + column, at.to);
    editor.view.dispatch({ selection: { anchor: from, head: Math.min(from + length, at.to) }, scrollIntoView: true });
    editor.focus();
  }

  function goToOutlineLine(line: number): void {
    const editor = workspace.activeEditor();
    if (!editor) return;
    const doc = editor.view.state.doc;
    const at = doc.line(Math.min(line, doc.lines)).from;
    const reading = workspace.effectiveMode() === 'read';
    // In Read the editor keeps the place too, for the way back to the source.
    editor.view.dispatch({ selection: { anchor: at } });
    if (reading) {
      readView.scrollToLine(line);
    } else {
      editor.scrollToLine(line);
      editor.focus();
    }
  }

  // Files dropped, opened from outside while running, and those that arrived
  // before the page asked, the command line included.
  // Pictures pasted or dropped on a Markdown document whose text is on screen
  // go beside it; any other file dropped opens.
  const pictureTarget = () => {
    const doc = docs.getActive();
    const view = workspace.activeEditor()?.view;
    if (!doc || doc.languageId !== 'markdown' || isLocked(doc) || !view || view.dom.hidden) return null;
    return { doc, view };
  };
  const pictures = bridge
    ? createPictureInsert({
        bridge,
        folder: () => prefs.pictureFolder,
        target: pictureTarget,
        saveActive: () => flows.saveActive(),
        toast,
      })
    : null;
  if (pictures) installPicturePaste(editorArea.area, pictures, () => pictureTarget() !== null);
  installDropTarget({
    root,
    bridge,
    isMobile: platform.isMobile,
    importAndOpen: async (paths) => {
      const rest = pictures ? await pictures.dropFiles(paths) : paths;
      if (rest.length > 0) await flows.importAndOpen(rest);
    },
    openPaths: (paths) => flows.openPaths(paths),
  });
  try {
    platform.onOpenWithFiles((paths) => {
      flows.importAndOpen(paths).catch(() => {});
    });
  } catch {
    // files from outside will not arrive; everything else works
  }
  // Without files on the command line, the last session comes back; a file
  // whose unsaved text the recovery offers is left to it.
  if (platform.takeOpenWithFiles) {
    platform
      .takeOpenWithFiles()
      .then(async (paths) => {
        if (paths.length > 0) return flows.importAndOpen(paths);
        if (!canRestore) return;
        if (prefs.reopenSession) await folderParts.control?.restore();
        const waiting = await snapshots.listStale().catch(() => []);
        await session.restore(new Set(waiting.flatMap((snap) => (snap.path === null ? [] : [snap.path]))));
      })
      .catch(() => {});
  }

  // Coming back to the window: write pending snapshots when leaving, look for
  // changes on disk and the system scheme when returning.
  const flushSnapshots = () => {
    snapshots.flush().catch(() => {});
  };
  try {
    platform.onResume(() => {
      flushSnapshots();
      flows.checkExternalChange().catch(() => {});
      theme.applyTheme();
    });
  } catch {
    // resume notices are a convenience
  }
  window.addEventListener('focus', () => {
    flows.checkExternalChange().catch(() => {});
    theme.applyTheme();
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushSnapshots();
    else theme.applyTheme();
  });

  installReadFindKey(readView, workspace);
  installPrintLayout(document.documentElement);
  installTestHook(window, platform, snapshots);

  // Font size and theme; pinch and Ctrl with the wheel change the size (not in Read).
  setEditorFontSize(editorArea.area, prefs.fontSize);
  setEditorFontFamily(editorArea.area, prefs.fontFamily);
  theme.applyTheme();
  attachPinchZoom({
    element: editorArea.area,
    size: () => prefs.fontSize,
    onSize: (size) =>
      updatePrefs((p) => {
        p.fontSize = size;
      }),
    enabled: () => workspace.effectiveMode() !== 'read',
  });
  attachWheelZoom({
    element: root,
    onStep: (step) => changeFontSize({ prefs, updatePrefs, toast }, step),
  });

  // Bring the window to the front, then listen to the system and the host.
  if (platform.showWindow) platform.showWindow().catch(() => {});
  theme.watchSystemTheme();
  void subscribeHostEvents({ bridge, isMobile: platform.isMobile, requestQuit: () => flows.requestQuit(), runCommand });
  void offerRecovery({
    snapshots,
    docs,
    stat: (path) => platform.statDocument(path),
    read: (path) => platform.readDocument(path),
    ...editorEdits((id) => workspace.editorFor(id)),
    showToast: toast,
  }).then((answer) => {
    // Declined: the files stay as they are on disk, and open as the session had them.
    if (answer === 'discard') void session.reopenSkipped();
  });

  if (prefsFailure !== null) notices.show({ title: s.prefsUnreadable(errorText(prefsFailure)) });
  document.documentElement.dataset.ready = 'true';
  // Benchmarks read start-up time from this mark.
  performance.mark('tolvane:data-ready');
}
