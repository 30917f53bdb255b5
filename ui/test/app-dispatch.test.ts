import { afterEach, describe, expect, it, vi } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { createRunCommand, showAbout, type DispatchTargets } from '../src/app/start';
import { defaultPrefs, updatePrefs } from '../src/app/prefs';
import type { HostBridge } from '../src/app/bridge';
import type { KeyValueStore, Prefs } from '../src/app/types';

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

function harness(options: { editor?: ReturnType<typeof editorOver> | null; prefs?: Prefs } = {}) {
  const calls: string[] = [];
  const toasts: string[] = [];
  const store = new MemoryStore();
  const prefs = options.prefs ?? defaultPrefs(false);
  let recents = false;
  let closeFailure: unknown = null;
  const targets: DispatchTargets = {
    lookup: (id) =>
      id === 'file.close' || id === 'lang.set:python'
        ? { run: async () => void calls.push(`command ${id}`) }
        : undefined,
    overflow: { toggle: () => calls.push('overflow') },
    showAbout: async () => calls.push('about'),
    prefs,
    updatePrefs: (change) =>
      updatePrefs(
        { store, prefs, applyFontSize() {}, applyTheme: () => calls.push('applyTheme'), watchSystemTheme() {}, remountEditor() {} },
        change,
      ),
    openRecentFile: async (path) => calls.push(`recent ${path}`),
    docs: {
      setActive: (id) => calls.push(`select ${id}`),
      close: async (id) => {
        calls.push(`close ${id}`);
        if (closeFailure !== null) throw closeFailure;
        return 'closed';
      },
    },
    activeEditor: () => options.editor ?? null,
    shell: {
      isShowingRecents: () => recents,
      resumeEditor: () => {
        calls.push('editor');
        recents = false;
      },
      renderEmptyState: (list) => {
        calls.push(`recents [${list.join(',')}]`);
        recents = true;
      },
    },
    toast: (text) => toasts.push(text),
  };
  return {
    run: createRunCommand(targets),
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
    for (const id of ['', 'file.openRecent', 'tab.select', 'theme.set', 'no.such', 'go.line']) await h.run(id);
    expect(h.calls).toEqual([]);
    expect(h.toasts).toEqual([]);
  });

  it('shows a failed close as a toast', async () => {
    const h = harness();
    h.failClose(new Error('Could not save a.md: disk full'));
    await h.run('file.close:doc-1');
    expect(h.toasts).toEqual(['Could not save a.md: disk full']);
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
    const h = harness();
    const run = createRunCommand({
      lookup: () => undefined,
      overflow: { toggle() {} },
      showAbout: () => Promise.reject('dialogs are not allowed'),
      prefs: h.prefs,
      updatePrefs() {},
      openRecentFile() {},
      docs: { setActive() {}, close: async () => 'closed' },
      activeEditor: () => null,
      shell: { isShowingRecents: () => false, resumeEditor() {}, renderEmptyState() {} },
      toast: (text) => h.toasts.push(text),
    });
    await run('menu.about');
    expect(h.toasts).toEqual(['dialogs are not allowed']);
  });
});

describe('showAbout', () => {
  it('uses the host message box of kind info', async () => {
    const invoked: Array<[string, unknown]> = [];
    const bridge = {
      invoke: async (name: string, args?: Record<string, unknown>) => {
        invoked.push([name, args]);
        return 0;
      },
      listen: async () => () => {},
    } as HostBridge;
    await showAbout(bridge);
    expect(invoked).toEqual([
      [
        'dialog.message',
        { title: 'Tolvane 0.1.3', message: 'A tiny Markdown and code editor with Source, Live and Read.', kind: 'info' },
      ],
    ]);
  });

  it('uses an alert in a browser', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await showAbout(null);
    expect(alert).toHaveBeenCalledWith('Tolvane 0.1.3\n\nA tiny Markdown and code editor with Source, Live and Read.');
    alert.mockRestore();
  });
});
