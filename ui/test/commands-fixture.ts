// A command context over real parts: the document store and the flows over
// real files in a temporary folder, the real preference helpers writing to
// the platform's store. What belongs to modules the commands only call into
// (modes, palette, formatting, the reading view) is recorded in `calls`.

import { createFlows, type Flows } from '../src/app/flows';
import { cycleTheme, updatePrefs } from '../src/app/prefs';
import { resolvedTheme } from '../src/app/start';
import { createCommandTable, type CommandContext, type CommandTable } from '../src/chrome/commands';
import { createHarness, type Harness } from './support/document-harness';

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
  options: { isMobile?: boolean; canExportPdf?: boolean; context?: Partial<CommandContext> } = {},
): Promise<CommandsFixture> {
  const h = await createHarness({ isMobile: options.isMobile });
  h.platform.canExportPdf = options.canExportPdf ?? !options.isMobile;
  const { platform, prefs, store } = h;
  const calls: string[] = [];
  const toasts: string[] = [];
  const toast = (text: string) => void toasts.push(text);

  const flows = createFlows({
    platform,
    prefs,
    docs: store,
    workspace: { refreshWorkspace() {}, checkLiveSize() {}, editorText: (id) => h.editors.get(id) ?? null },
    shell: { resumeEditor() {} },
    snapshots: { schedule() {}, flush: async () => {}, clear: async () => {} },
    bridge: null,
    toast,
    confirm: () => false,
  });

  const change = (fn: Parameters<CommandContext['updatePrefs']>[0]) =>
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
    prefs,
    openFiles: () => flows.openFiles(),
    saveActive: () => flows.saveActive(),
    saveActiveAs: () => flows.saveActiveAs(),
    closeActive: () => flows.closeActive(),
    shareActive: () => flows.shareActive(),
    setMode: (mode) => calls.push(`setMode ${mode}`),
    cycleTheme: () => cycleTheme({ updatePrefs: change, resolvedTheme: () => resolvedTheme(prefs.theme, null) }),
    remountEditor: () => calls.push('remountEditor'),
    activeEditor: () => null,
    activeText: () => {
      const doc = store.getActive();
      return doc ? (h.editors.get(doc.id) ?? store.loadedText(doc.id)) : null;
    },
    ensureReadView: async () => void calls.push('ensureReadView'),
    preparePrint: async () => void calls.push('preparePrint'),
    format: (id) => calls.push(`format ${id}`),
    updatePrefs: change,
    openPalette: (kind) => calls.push(`openPalette ${kind}`),
    togglePalette: () => calls.push('togglePalette'),
    openSearch: (replace) => calls.push(`openSearch ${replace ? 'replace' : 'find'}`),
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
