import { afterEach, describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { createPreferenceActions, defaultPrefs, updatePrefs, type Prefs } from '../../src/app/prefs';
import { WorkStopped } from '../../src/base/names';
import type { DocumentRecord, KeyValueStore } from '../../src/base/types';
import { PDF_EXPORT_LIMIT, createCommandTable, createRunCommand, type CommandContext } from '../../src/chrome/commands';

class MemoryStore implements KeyValueStore {
  readonly data = new Map<string, string>();
  async get(key: string) {
    const text = this.data.get(key);
    return text === undefined ? null : JSON.parse(text);
  }
  async set(key: string, value: unknown) {
    this.data.set(key, JSON.stringify(value));
  }
}

const TEXT = 'one\ntwo\nthree\nfour\nfive';
const views: EditorView[] = [];

/** A real editor view over five lines, caret at the end, standing in for the active editor. */
function editorOver(text = TEXT) {
  const view = new EditorView({
    state: EditorState.create({ doc: text, selection: { anchor: text.length } }),
    parent: document.body,
  });
  views.push(view);
  let focused = 0;
  return {
    view,
    focus: () => {
      focused++;
    },
    focusCount: () => focused,
    caretLine: () => view.state.doc.lineAt(view.state.selection.main.head),
  };
}

function harness(
  options: {
    editor?: ReturnType<typeof editorOver> | null;
    prefs?: Prefs;
    showAbout?: () => Promise<unknown>;
    /** Parts of the context in place of the harness's own. */
    context?: (calls: string[]) => Partial<CommandContext>;
  } = {},
) {
  const calls: string[] = [];
  const toasts: string[] = [];
  const store = new MemoryStore();
  const prefs = options.prefs ?? defaultPrefs(false);
  let recents = false;
  let closeFailure: unknown = null;
  const change = (fn: (p: Prefs) => void) =>
    updatePrefs(
      {
        store,
        prefs,
        applyFontSize() {},
        applyTheme: () => calls.push('applyTheme'),
        watchSystemTheme() {},
        remountEditor() {},
      },
      fn,
    );
  const active = { id: 'doc-1', languageId: 'markdown' } as DocumentRecord;
  const nothing = () => {};
  // The table over a context whose every action is recorded or does nothing.
  const ctx: CommandContext = {
    platform: {
      isMobile: false,
      canExportPdf: false,
      pickSave: async () => null,
      exportPdf: async () => {},
      printDocument: async () => {},
    },
    docs: {
      getActive: () => active,
      getAll: () => [active],
      setActive: (id) => calls.push(`select ${id}`),
      move: (id, index) => calls.push(`move ${id} ${index}`),
      newUntitled: nothing,
      overrideLanguage: (_id, lang) => calls.push(`command lang.set:${lang}`),
      setIndentation: (_id, ind) => calls.push(`indent ${ind.style} ${ind.size} ${ind.tabWidth}`),
      close: async (id) => {
        calls.push(`close ${id}`);
        if (closeFailure !== null) throw closeFailure;
        return 'closed';
      },
    },
    preferences: createPreferenceActions({ prefs, updatePrefs: change, toast: nothing, resolvedTheme: () => 'night' }),
    recentFiles: () => prefs.recentFiles,
    openRecentFile: async (path) => void calls.push(`recent ${path}`),
    saveName: (doc) => doc.name,
    saveFolder: () => null,
    openFiles: nothing,
    saveActive: nothing,
    saveActiveAs: nothing,
    closeActive: async () => void calls.push('command file.close'),
    shareActive: nothing,
    setMode: nothing,
    remountEditor: nothing,
    activeEditor: () => options.editor ?? null,
    activeText: () => null,
    ensureReadView: async () => {},
    preparePrint: async () => {},
    format: nothing,
    openPalette: nothing,
    togglePalette: nothing,
    toggleOverflow: () => calls.push('overflow'),
    showAbout: options.showAbout ?? (async () => calls.push('about')),
    recents: {
      isShowing: () => recents,
      resumeEditor: () => {
        calls.push('editor');
        recents = false;
      },
      show: (list) => {
        calls.push(`recents [${list.join(',')}]`);
        recents = true;
      },
    },
    toast: (text) => toasts.push(text),
    ...options.context?.(calls),
  };
  const table = createCommandTable(ctx, [{ id: 'python', name: 'Python' }]);
  return {
    run: createRunCommand(table),
    calls,
    toasts,
    prefs,
    store,
    failClose: (reason: unknown) => (closeFailure = reason),
  };
}

describe('runCommand', () => {
  afterEach(() => {
    // Destroying cancels the view's pending layout measurement, which jsdom cannot do.
    for (const view of views.splice(0)) view.destroy();
    document.body.innerHTML = '';
  });

  it('runs a registered command before looking at prefixes', async () => {
    const h = harness();
    await h.run('file.close');
    await h.run('file.close:doc-3');
    await h.run('lang.set:python');
    await h.run('lang.set:klingon');
    expect(h.calls).toEqual(['command file.close', 'close doc-3', 'command lang.set:python']);
  });

  it.each([
    ['tab.select:doc-2', 'select doc-2'],
    ['tab.move:doc-2@0', 'move doc-2 0'],
    ['file.openRecent:/home/me/notes.md', 'recent /home/me/notes.md'],
    // everything after the prefix is the argument, colons included
    ['file.openRecent:C:\\work\\a:b.md', 'recent C:\\work\\a:b.md'],
    ['menu.overflow', 'overflow'],
    ['menu.about', 'about'],
  ])('%s', async (id, call) => {
    const h = harness();
    await h.run(id);
    expect(h.calls).toEqual([call]);
  });

  it('ignores ids it does not know', async () => {
    const h = harness();
    for (const id of ['', 'file.openRecent', 'tab.select', 'tab.move:doc-2', 'theme.set', 'no.such', 'go.line'])
      await h.run(id);
    expect(h.calls).toEqual([]);
    expect(h.toasts).toEqual([]);
  });

  it('shows a failed close as a toast', async () => {
    const h = harness();
    h.failClose(new Error('Could not save a.md: disk full'));
    await h.run('file.close:doc-1');
    expect(h.toasts).toEqual(['Could not save a.md: disk full']);
  });

  // Escape during the page's part: nothing is handed on, and the toast says
  // what was cancelled rather than how.
  it.each([
    ['read.print', 'Print cancelled'],
    ['file.exportPdf', 'Export of notes.pdf cancelled'],
    ['read.copyHtml', 'Copy as HTML cancelled'],
  ])('%s stopped says "%s" and hands nothing on', async (id, said) => {
    const stopped = async () => {
      throw new WorkStopped();
    };
    const h = harness({
      context: (calls) => ({
        platform: {
          isMobile: false,
          canExportPdf: true,
          pickSave: async () => '/d/notes',
          exportPdf: async () => void calls.push('exportPdf'),
          printDocument: async () => void calls.push('printDocument'),
          writeClipboard: async (text) => {
            if (typeof text !== 'string') for await (const piece of text) calls.push(`piece ${piece}`);
            calls.push('writeClipboard');
          },
        },
        activeText: () => '# Notes',
        preparePrint: stopped,
        htmlForClipboard: stopped,
        htmlPiecesForClipboard: async function* () {
          yield* [];
          throw new WorkStopped();
        },
      }),
    });
    await h.run(id);
    expect(h.toasts).toEqual([said]);
    expect(h.calls).toEqual([]);
  });

  // Past the size the web process can lay out for a PDF, the export is
  // refused before the dialog, with a way out; at the size, it runs.
  it.each([
    [
      PDF_EXPORT_LIMIT + 1,
      [],
      [
        'big.md is too long to export as PDF at once (over 2 MB): export a part of it ' +
          'from a new document, or print it and pick “Print to File” in the print dialog',
      ],
    ],
    [PDF_EXPORT_LIMIT, ['pickSave', 'exportPdf'], ['Exported big.pdf']],
  ])('PDF export of %i characters', async (length, calls, said) => {
    const text = 'x'.repeat(length);
    const h = harness({
      context: (log) => ({
        platform: {
          isMobile: false,
          canExportPdf: true,
          pickSave: async () => (log.push('pickSave'), '/d/big.pdf'),
          exportPdf: async () => void log.push('exportPdf'),
          printDocument: async () => {},
        },
        saveName: () => 'big.md',
        activeText: () => text,
      }),
    });
    await h.run('file.exportPdf');
    expect(h.calls).toEqual(calls);
    expect(h.toasts).toEqual(said);
  });

  it('sets only the three theme preferences, and stores them', async () => {
    const h = harness();
    await h.run('theme.set:purple');
    await h.run('theme.set:');
    expect(h.prefs.theme).toBe('night');
    expect(h.store.data.size).toBe(0);
    for (const theme of ['ink', 'system', 'night'] as const) {
      await h.run(`theme.set:${theme}`);
      expect(h.prefs.theme).toBe(theme);
      expect(JSON.parse(h.store.data.get('prefs')!).theme).toBe(theme);
    }
    expect(h.calls.filter((c) => c === 'applyTheme')).toHaveLength(3);
  });

  it.each([
    ['0', 1],
    ['-4', 1],
    ['1', 1],
    ['3', 3],
    ['2.6', 3],
    ['2.4', 2],
    ['5', 5],
    ['999', 5],
    [' 4 ', 4],
  ])('go.line:%s puts the caret at the start of line %i and focuses the editor', async (arg, line) => {
    const editor = editorOver();
    const h = harness({ editor });
    await h.run(`go.line:${arg}`);
    expect(editor.caretLine().number).toBe(line);
    expect(editor.view.state.selection.main.head).toBe(editor.caretLine().from);
    expect(editor.focusCount()).toBe(1);
  });

  it.each(['abc', '', ' ', 'Infinity', 'NaN', '3x'])('go.line:%s is ignored', async (arg) => {
    const editor = editorOver();
    const h = harness({ editor });
    await h.run(`go.line:${arg}`);
    expect(editor.view.state.selection.main.head).toBe(TEXT.length);
    expect(editor.focusCount()).toBe(0);
  });

  it.each([
    ['space:2', ['indent space 2 4']],
    ['tab:8', ['indent tab 8 8']],
    ['space:0', []],
    ['tab:17', []],
    ['tabs:4', []],
    ['space:4x', []],
  ])('indent.set:%s changes the active document as %j', async (arg, calls) => {
    const h = harness({ editor: null });
    await h.run(`indent.set:${arg}`);
    expect(h.calls).toEqual(calls);
  });

  it('go.line without an active editor does nothing', async () => {
    const h = harness({ editor: null });
    await expect(h.run('go.line:3')).resolves.toBeUndefined();
  });

  it('recents.back twice shows the recents screen, then returns to the editor', async () => {
    const prefs = { ...defaultPrefs(false), recentFiles: ['/a.md', '/b.md'] };
    const h = harness({ prefs });
    await h.run('recents.back');
    await h.run('recents.back');
    expect(h.calls).toEqual(['recents [/a.md,/b.md]', 'editor']);
  });

  it('shows a failing about dialog as a toast', async () => {
    const h = harness({ showAbout: () => Promise.reject('dialogs are not allowed') });
    await h.run('menu.about');
    expect(h.toasts).toEqual(['dialogs are not allowed']);
  });
});
