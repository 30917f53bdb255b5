// A command context over real parts: the document store and the flows over
// real files in a temporary folder, the real preference helpers writing to
// the platform's store. What belongs to modules the commands only call into
// (modes, palette, formatting, the reading view) is recorded in `calls`.

import { createFlows, type Flows } from '../../src/app/flows';
import { createPreferenceActions, updatePrefs } from '../../src/app/prefs';
import { saveFolder, suggestedSaveName } from '../../src/app/documents';
import { resolvedTheme } from '../../src/app/theme-control';
import { createCommandTable, type CommandContext, type CommandTable } from '../../src/chrome/commands';
import { createHarness, type Harness } from './document-harness';

export interface CommandsFixture {
  h: Harness;
  ctx: CommandContext;
  table: CommandTable;
  flows: Flows;
  calls: string[];
  toasts: string[];
  /** Opens a file written with the given text and gives it an editor, as the workspace would. */
  openFile(name: string, text: string): Promise<string>;
  dispose(): Promise<void>;
}

export async function createCommandsFixture(
  options: {
    isMobile?: boolean;
    canExportPdf?: boolean;
    legacyEncodings?: boolean;
    /** False for a browser, which keeps no session; true when absent. */
    keepsSession?: boolean;
    context?: Partial<CommandContext>;
  } = {},
): Promise<CommandsFixture> {
  const h = await createHarness({ isMobile: options.isMobile });
  h.platform.canExportPdf = options.canExportPdf ?? !options.isMobile;
  if (options.legacyEncodings) h.platform.legacyEncodings = true;
  h.platform.keepsSession = options.keepsSession ?? true;
  const { platform, prefs, store } = h;
  const calls: string[] = [];
  const toasts: string[] = [];
  const toast = (text: string) => void toasts.push(text);

  const flows = createFlows({
    platform,
    prefs,
    docs: store,
    workspace: {
      refreshWorkspace() {},
      checkLiveSize() {},
      editorText: (id) => h.editors.get(id) ?? null,
      editorState: () => null,
      // These commands' own tests run the real workspace and editor.
      replaceEditor() {},
      convertActive: () => false,
      reloadText() {},
      forgetSaved() {},
    },
    shell: { resumeEditor() {} },
    snapshots: { schedule() {}, flush: async () => {}, clear: async () => {} },
    bridge: null,
    toast,
    confirm: () => false,
  });

  const change = (fn: (p: typeof prefs) => void) =>
    updatePrefs(
      {
        store: platform.prefs,
        prefs,
        applyFontSize: () => calls.push('applyFontSize'),
        applyTheme: () => calls.push('applyTheme'),
        watchSystemTheme() {},
        remountEditor: () => calls.push('remountEditor'),
      },
      fn,
    );

  const ctx: CommandContext = {
    platform,
    docs: store,
    preferences: createPreferenceActions({
      prefs,
      updatePrefs: change,
      toast,
      resolvedTheme: () => resolvedTheme(prefs.theme, null),
    }),
    recentFiles: () => prefs.recentFiles,
    openRecentFile: (path) => flows.openRecentFile(path),
    saveName: suggestedSaveName,
    saveFolder,
    openFiles: () => flows.openFiles(),
    saveActive: () => flows.saveActive(),
    saveActiveAs: () => flows.saveActiveAs(),
    closeActive: () => flows.closeActive(),
    shareActive: () => flows.shareActive(),
    setMode: (mode) => calls.push(`setMode ${mode}`),
    remountEditor: () => calls.push('remountEditor'),
    activeEditor: () => null,
    activeText: () => {
      const doc = store.getActive();
      return doc ? (h.editors.get(doc.id) ?? store.loadedText(doc.id)) : null;
    },
    ensureReadView: async () => void calls.push('ensureReadView'),
    preparePrint: async () => void calls.push('preparePrint'),
    format: (id) => calls.push(`format ${id}`),
    openPalette: (kind) => void calls.push(`openPalette ${kind}`),
    togglePalette: () => calls.push('togglePalette'),
    openSearch: (replace) => calls.push(`openSearch ${replace ? 'replace' : 'find'}`),
    toggleOverflow: () => calls.push('toggleOverflow'),
    showAbout: async () => void calls.push('showAbout'),
    recents: {
      isShowing: () => false,
      show: () => calls.push('showRecents'),
      resumeEditor: () => calls.push('resumeEditor'),
    },
    toast,
    ...options.context,
  };

  return {
    h,
    ctx,
    table: createCommandTable(ctx),
    flows,
    calls,
    toasts,
    async openFile(name, text) {
      const path = await h.write(name, text);
      h.mount(await store.open(path));
      return path;
    },
    dispose: () => h.dispose(),
  };
}
