/// <reference types="node" />
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EditorSelection, type ChangeSpec } from '@codemirror/state';
import { isolateHistory, redo, undo } from '@codemirror/commands';
import { promises as fs } from 'node:fs';
import type { EditorHandle } from '../../src/editor/editor';
import type { ReadWatch } from '../../src/base/types';
import { createWorkspaceFixture, type WorkspaceFixture } from '../support/workspace-fixture';

let fx: WorkspaceFixture;
beforeEach(async () => {
  fx = await createWorkspaceFixture();
});
afterEach(async () => {
  await fx.dispose();
});

describe('remountEditor', () => {
  it.each([
    { edited: true, dirty: true },
    { edited: false, dirty: false },
  ])(
    'rebuilds only the active editor, keeping text, selection and dirty flag (edited: $edited)',
    async ({ edited, dirty }) => {
      const other = await fx.open('other.py', 'print(1)\n');
      const doc = await fx.open('notes.md', '# Notes\n\nSome text here.\n');
      const before = fx.ws.activeEditor()!;
      if (edited) before.view.dispatch({ changes: { from: before.view.state.doc.length, insert: 'More text.\n' } });
      const text = before.getText();
      before.view.dispatch({ selection: EditorSelection.single(12, 4) });
      expect(doc.dirty).toBe(dirty);
      expect(before.view.contentDOM.classList.contains('cm-lineWrapping')).toBe(true);
      const otherEditor = fx.ws.editorFor(other.id);

      fx.prefs.wrap = false;
      fx.prefs.lineNumbers = false;
      fx.ws.remountEditor();

      const after = fx.ws.activeEditor()!;
      expect(after).not.toBe(before);
      expect(before.view.dom.isConnected).toBe(false);
      expect(after.getText()).toBe(text);
      expect(after.view.state.selection.main.anchor).toBe(12);
      expect(after.view.state.selection.main.head).toBe(4);
      expect(doc.dirty).toBe(dirty);
      expect(fx.docs.getActive()!.dirty).toBe(dirty);
      // The new editor follows the new preferences; the hidden one keeps its own.
      expect(after.view.contentDOM.classList.contains('cm-lineWrapping')).toBe(false);
      expect(after.view.dom.querySelector('.cm-lineNumbers')).toBeNull();
      expect(fx.ws.editorFor(other.id)).toBe(otherEditor);
      expect(otherEditor!.view.contentDOM.classList.contains('cm-lineWrapping')).toBe(true);
      expect(after.view.dom.hidden).toBe(false);
      expect(fx.editorArea.querySelectorAll('.cm-editor:not([hidden])')).toHaveLength(1);

      // The other one is built again as it comes to the front, with its text.
      fx.docs.setActive(other.id);
      const shown = fx.ws.editorFor(other.id)!;
      expect(shown).not.toBe(otherEditor);
      expect(shown.getText()).toBe('print(1)\n');
      expect(shown.view.contentDOM.classList.contains('cm-lineWrapping')).toBe(false);
      expect(fx.editorArea.querySelectorAll('.cm-editor')).toHaveLength(2);
    },
  );
});

describe('refreshWorkspace', () => {
  it('gives the chrome a new tab list only when the tab signature changes', async () => {
    const a = await fx.open('a.md', 'alpha\n');
    expect(fx.tabUpdates).toEqual([`${a.id}#${a.id}`]);

    fx.ws.refreshWorkspace();
    fx.ws.refreshWorkspace();
    expect(fx.tabUpdates).toHaveLength(1);

    const editor = fx.ws.activeEditor()!;
    editor.view.dispatch({ changes: { from: 0, insert: 'x' } });
    expect(fx.tabUpdates.at(-1)).toBe(`${a.id}*#${a.id}`);
    editor.view.dispatch({ changes: { from: 0, insert: 'y' } });
    fx.ws.refreshWorkspace();
    expect(fx.tabUpdates).toHaveLength(2);

    const b = await fx.open('b.md', 'beta\n');
    expect(fx.tabUpdates.at(-1)).toBe(`${a.id}*,${b.id}#${b.id}`);
    fx.docs.setActive(a.id);
    expect(fx.tabUpdates.at(-1)).toBe(`${a.id}*,${b.id}#${a.id}`);
    expect(fx.tabUpdates).toHaveLength(4);
    // Switching tabs keeps each editor (and its undo history).
    expect(fx.ws.activeEditor()).toBe(editor);
    expect(fx.shell.element.querySelectorAll('.ne-tab')).toHaveLength(2);
  });

  it('closing the last document shows the recents screen and withdraws the mode switch', async () => {
    const doc = await fx.open('a.md', 'alpha\n');
    expect(document.title).toBe('a.md \u2014 Tolvane');
    fx.ws.activeEditor()!.view.dispatch({ changes: { from: 0, insert: 'x' } });
    expect(document.title).toBe('\u2022 a.md \u2014 Tolvane');
    const modeSwitch = fx.shell.element.querySelector('.ne-mode') as HTMLElement;
    expect(modeSwitch.hidden).toBe(false);
    const editorRoot = fx.ws.activeEditor()!.view.dom;

    expect(await fx.docs.close(doc.id)).toBe('closed');

    expect(fx.ws.activeEditor()).toBeNull();
    expect(fx.ws.editorFor(doc.id)).toBeNull();
    expect(editorRoot.isConnected).toBe(false);
    expect(document.title).toBe('Tolvane');
    expect(modeSwitch.hidden).toBe(true);
    expect(fx.shell.element.dataset.view).toBe('empty');
    expect(fx.tabUpdates.at(-1)).toBe('#');
  });
});

describe('status word count', () => {
  it('follows every edit exactly, without reading the whole text again', async () => {
    await fx.open('notes.md', 'one two\nthree\n');
    const editor = fx.ws.activeEditor()!;
    const shown = () => fx.shell.element.querySelector('.ne-words')!.textContent;
    expect(shown()).toBe('3 words');
    const getText = vi.spyOn(editor, 'getText');

    const edits: [(length: number) => ChangeSpec, string, string][] = [
      [() => ({ from: 7, insert: ' four' }), 'one two four\nthree\n', '4 words'],
      [() => ({ from: 12, to: 13 }), 'one two fourthree\n', '3 words'],
      [
        () => [
          { from: 0, to: 4 },
          { from: 7, insert: '\n' },
        ],
        'two\n fourthree\n',
        '2 words',
      ],
      [(length) => ({ from: 1, to: length - 3, insert: 'x y' }), 'tx yee\n', '2 words'],
      [(length) => ({ from: 0, to: length, insert: ' \n' }), ' \n', ''],
    ];
    for (const [changes, text, words] of edits) {
      editor.view.dispatch({ changes: changes(editor.view.state.doc.length) });
      expect([editor.view.state.doc.toString(), shown()]).toEqual([text, words]);
    }
    expect(getText).not.toHaveBeenCalled();

    // A rebuilt editor starts from a count of its own.
    editor.view.dispatch({ changes: { from: 0, insert: 'a b c' } });
    fx.ws.remountEditor();
    fx.ws.activeEditor()!.view.dispatch({ changes: { from: 5, insert: ' d' } });
    expect(shown()).toBe('4 words');
  });
});

describe('a large file’s first screen', () => {
  it('shows read-only in an editor of its own, which one built from the whole text replaces', async () => {
    const path = fx.platform.file('big.md');
    const whole = `# Big\n\n${'A line of the file.\n'.repeat(200)}`;
    await fs.writeFile(path, whole);
    const read = fx.platform.readDocument.bind(fx.platform);
    let first: { editor: EditorHandle; editable: boolean; text: string; shown: number; live: boolean } | null = null;
    fx.platform.readDocument = async (p, encoding, watch?: ReadWatch) => {
      await watch?.head({ content: '# Big\n\n', encoding: 'utf-8', size: 5000000 });
      const editor = fx.ws.activeEditor()!;
      first = {
        editor,
        editable: editor.view.contentDOM.getAttribute('contenteditable') === 'true',
        text: editor.getText(),
        shown: fx.editorArea.querySelectorAll('.cm-editor:not([hidden])').length,
        live: fx.ws.effectiveMode() === 'live',
      };
      return read(p, encoding);
    };
    await fx.docs.open(path);
    expect(first).toMatchObject({ editable: false, text: '# Big\n\n', shown: 1, live: false });
    const after = fx.ws.activeEditor()!;
    expect(after).not.toBe(first!.editor);
    expect(first!.editor.view.dom.isConnected).toBe(false);
    expect(after.getText()).toBe(whole);
    expect(after.view.contentDOM.getAttribute('contenteditable')).toBe('true');
    expect(fx.editorArea.querySelectorAll('.cm-editor:not([hidden])')).toHaveLength(1);
  });
});

describe('the dirty flag follows the text', () => {
  it('is clean whenever the editor holds the text last read or saved, however it got back there', async () => {
    const doc = await fx.open('notes.txt', 'one\ntwo\n');
    const view = fx.ws.activeEditor()!.view;
    const edit = (changes: ChangeSpec) => view.dispatch({ changes });
    const steps: Array<[string, () => void, boolean]> = [
      ['typed', () => edit({ from: 3, insert: '!' }), true],
      ['undone', () => undo(view), false],
      ['redone', () => redo(view), true],
      ['deleted by hand', () => edit({ from: 3, to: 4 }), false],
      ['a letter replaced', () => edit({ from: 0, to: 1, insert: 'O' }), true],
      ['replaced back', () => edit({ from: 0, to: 1, insert: 'o' }), false],
      ['converted to CRLF', () => fx.ws.convertActive({ eol: 'crlf' }), true],
      ['typed and deleted while converted', () => (edit({ from: 0, insert: 'x' }), edit({ from: 0, to: 1 })), true],
      ['conversion undone', () => fx.ws.convertActive({ eol: 'lf' }), false],
    ];
    for (const [what, step, dirty] of steps) {
      step();
      expect([what, doc.dirty]).toEqual([what, dirty]);
    }

    // After a save the saved text is the new one.
    view.dispatch({ changes: { from: 0, insert: 'zero\n' }, annotations: isolateHistory.of('full') });
    await fx.docs.save(doc.id);
    expect(doc.dirty).toBe(false);
    undo(view);
    expect(doc.dirty).toBe(true);
    redo(view);
    expect(doc.dirty).toBe(false);

    // A rebuilt editor (a new wrap setting) compares with the same saved text.
    edit({ from: 0, insert: '-' });
    fx.ws.remountEditor();
    expect(doc.dirty).toBe(true);
    fx.ws.activeEditor()!.view.dispatch({ changes: { from: 0, to: 1 } });
    expect(doc.dirty).toBe(false);
  });
});
