import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Extension } from '@codemirror/state';
import type { DocumentRecord } from '../../src/base/types';
import { createWorkspace, type Workspace } from '../../src/app/workspace';
import { commandKeymap, createRunCommand, formatKeys, type PaletteKind } from '../../src/chrome/commands';
import { createPalette, type Palette } from '../../src/chrome/palette';
import { createWordCounter } from '../../src/editor/word-counter';
import { editorPriorityKeymap } from '../../src/editor/keymaps';
import { createCommandsFixture, type CommandsFixture } from '../support/commands-fixture';

// jsdom lays nothing out; CodeMirror's line commands measure text ranges.
beforeAll(() => {
  const rect = { x: 0, y: 0, top: 0, left: 0, bottom: 0, right: 0, width: 0, height: 0, toJSON() {} };
  Range.prototype.getClientRects = () => [] as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => rect as DOMRect;
});

interface Setup {
  fx: CommandsFixture;
  ws: Workspace;
  palette: Palette;
  /** Every id the dispatcher was handed. */
  dispatched: string[];
  runCommand(id: string): Promise<void>;
  open(name: string, text: string, options?: { readOnly?: boolean }): Promise<DocumentRecord>;
  /** Presses a binding in the active editor; gives whether the editor took the key. */
  press(binding: string): boolean;
  text(): string;
  caretLine(): number;
}

let current: Setup | null = null;

afterEach(async () => {
  await current?.fx.dispose();
  current = null;
  document.body.replaceChildren();
});

/** A key event as the keyboard sends it for a binding on a platform that is not a Mac. */
function keyEvent(binding: string): KeyboardEvent {
  const parts =
    binding.length > 1 && binding.endsWith('--') ? [...binding.slice(0, -2).split('-'), '-'] : binding.split('-');
  const base = parts.pop()!;
  const shift = parts.includes('Shift');
  const key = shift && base.length === 1 ? base.toUpperCase() : base;
  const codes: Record<string, number> = { '=': 187, '-': 189 };
  const keyCode = codes[base] ?? base.toUpperCase().charCodeAt(0);
  return new KeyboardEvent('keydown', {
    key,
    keyCode,
    ctrlKey: parts.includes('Mod') || parts.includes('Ctrl'),
    shiftKey: shift,
    altKey: parts.includes('Alt'),
    bubbles: true,
    cancelable: true,
  });
}

async function setup(): Promise<Setup> {
  let keymap: Extension = [];
  let palette!: Palette;
  let kind: PaletteKind = 'commands';
  const fx = await createCommandsFixture({
    context: {
      activeEditor: () => ws.activeEditor(),
      openPalette: (k) => {
        kind = k;
        palette.open();
      },
      togglePalette: () => {
        kind = 'commands';
        palette.toggle();
      },
    },
  });
  const { store, prefs, platform } = fx.h;
  const editorArea = document.createElement('main');
  const readScroller = document.createElement('div');
  document.body.append(editorArea, readScroller);
  // The workspace as start-up builds it: every editor it mounts gets the command keymap.
  const ws = createWorkspace({
    docs: store,
    prefs,
    platform,
    chrome: { setTabs() {}, setTitle() {}, setMode() {}, setModeAvailable() {}, setStatus() {}, renderEmptyState() {} },
    editorArea,
    readScroller,
    showToast: fx.ctx.toast,
    wordCounter: createWordCounter(),
    resolvedTheme: () => 'night',
    commandKeymap: () => keymap,
  });
  const dispatched: string[] = [];
  const dispatch = createRunCommand(fx.table);
  const runCommand = (id: string) => {
    dispatched.push(id);
    return dispatch(id);
  };
  keymap = commandKeymap(fx.table.commands, runCommand);
  palette = createPalette({
    commands: () => (kind === 'languages' ? fx.table.languageCommands : fx.table.commands),
    onRun: (id) => void runCommand(id),
    formatKeys: (keys) => formatKeys(keys, false),
  });

  const view = () => ws.activeEditor()!.view;
  current = {
    fx,
    ws,
    palette,
    dispatched,
    runCommand,
    async open(name, text, options = {}) {
      const path = await fx.h.write(name, text);
      const doc = await store.open(path);
      // What the store records for a file over 50 MB, without writing one.
      if (options.readOnly) doc.size = 52428801;
      ws.refreshWorkspace();
      return doc;
    },
    press(binding) {
      const event = keyEvent(binding);
      view().contentDOM.dispatchEvent(event);
      return event.defaultPrevented;
    },
    text: () => view().state.doc.toString(),
    caretLine: () => view().state.doc.lineAt(view().state.selection.main.head).number,
  };
  return current;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the command keymap in an editor', () => {
  it('hands every bound key of the table to the dispatcher and takes the key', async () => {
    const s = await setup();
    await s.open('notes.md', 'one\ntwo\n');
    // The line keys are the editor's own: it does the edit before the table's binding is asked.
    const editorOwn = new Set(editorPriorityKeymap.map((b) => b.key));
    const bound = s.fx.table.commands.filter((c) => c.keys && !editorOwn.has(c.keys));
    expect(bound.map((c) => c.keys)).toContain('Mod-Shift-k');
    for (const command of bound) {
      s.dispatched.length = 0;
      expect(s.press(command.keys!), command.keys).toBe(true);
      expect(s.dispatched, command.keys).toEqual([command.id]);
      s.palette.close();
      await settle();
      // Close Tab leaves no editor to press keys in.
      if (!s.ws.activeEditor()) await s.open('notes.md', 'one\ntwo\n');
    }
    // Some forty keys, each with its editor work: seconds on a busy machine.
  }, 30000);

  it('Mod-b formats bold in Markdown, and in a code document only says that it cannot', async () => {
    const s = await setup();
    await s.open('notes.md', 'word\n');
    s.press('Mod-b');
    await settle();
    expect(s.fx.calls).toEqual(['format bold']);

    await s.open('data.json', '{}\n');
    s.press('Mod-b');
    await settle();
    expect(s.fx.toasts).toEqual(['Formatting works in Markdown files']);
    expect(s.text()).toBe('{}\n');
    expect(s.fx.calls).toEqual(['format bold']);
  });

  it("Mod-i formats italic instead of the editor's own binding", async () => {
    const s = await setup();
    await s.open('notes.md', 'some words\n');
    const editor = s.ws.activeEditor()!;
    // With the syntax tree in place the editor's binding would select the paragraph.
    await editor.setLanguage('markdown');
    editor.view.dispatch({ selection: { anchor: 3 } });
    const before = editor.view.state.selection.main;
    s.press('Mod-i');
    await settle();
    expect(s.fx.calls).toEqual(['format italic']);
    expect(s.ws.activeEditor()!.view.state.selection.main.eq(before)).toBe(true);
  });

  it('Mod-Shift-k asks for a link, not for deleting the line, editable or not', async () => {
    const s = await setup();
    await s.open('notes.md', 'one\ntwo\n');
    expect(s.press('Mod-Shift-k')).toBe(true);
    await settle();
    expect(s.text()).toBe('one\ntwo\n');
    expect(s.dispatched).toEqual(['format.link']);
    s.dispatched.length = 0;
    s.fx.calls.length = 0;

    await s.open('big.md', 'one\ntwo\n', { readOnly: true });
    expect(s.press('Mod-Shift-k')).toBe(true);
    await settle();
    expect(s.text()).toBe('one\ntwo\n');
    expect(s.dispatched).toEqual(['format.link']);
    expect(s.fx.calls).toEqual(['format link']);
  });
});

describe('go to line', () => {
  const TEXT = 'one\ntwo\nthree\nfour\nfive';

  it.each([
    ['0', 1],
    ['3', 3],
    ['007', 5],
    ['999', 5],
  ])('Mod-g, then %s and Enter, puts the caret on line %i', async (typed, line) => {
    const s = await setup();
    await s.open('notes.md', TEXT);
    s.press('Mod-g');
    expect(s.palette.isOpen()).toBe(true);
    const input = document.querySelector<HTMLInputElement>('.ne-palette-input')!;
    input.value = typed;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await settle();
    expect(s.palette.isOpen()).toBe(false);
    expect(s.dispatched.at(-1)).toBe(`go.line:${Number(typed)}`);
    expect(s.caretLine()).toBe(line);
    const view = s.ws.activeEditor()!.view;
    expect(view.state.selection.main.head).toBe(view.state.doc.line(line).from);
  });

  it.each([
    ['2.6', 3],
    ['-4', 1],
    ['abc', 5],
    ['', 5],
  ])('the id go.line:%s leaves the caret on line %i', async (arg, line) => {
    const s = await setup();
    await s.open('notes.md', TEXT);
    const view = s.ws.activeEditor()!.view;
    view.dispatch({ selection: { anchor: TEXT.length } });
    await s.runCommand(`go.line:${arg}`);
    expect(s.caretLine()).toBe(line);
  });
});
