/// <reference types="node" />
// Reactions to edits: the snapshot, autosave with its timing and its single
// failure toast, and the code-language guess for untitled documents.
import { promises as fs } from 'node:fs';
import * as nodePath from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_DELAY_MS } from '../../../src/app/flows';
import { SNAPSHOT_DELAY_MS } from '../../../src/app/snapshots';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';
import { settle, storedSnapshots } from '../../support/snapshots-memory-store';

let fx: FlowsFixture;

beforeEach(async () => {
  fx = await createFlowsFixture();
  fx.prefs.autosave = true;
});
afterEach(async () => {
  vi.useRealTimers();
  await fx.dispose();
});

/** Advances the fake clock and lets the file writes it started finish. */
async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 5; i++) {
    await fx.platform.idle();
    await settle();
  }
}

describe('autosave', () => {
  it('writes 5000 ms after the last edit, and each edit restarts the wait', async () => {
    const doc = await fx.open('notes.md', 'one\n');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fx.type(doc, 'a');
    await advance(3000);
    fx.type(doc, 'b');
    await advance(AUTOSAVE_DELAY_MS - 1);
    expect(fx.platform.writes).toHaveLength(0);
    await advance(1);
    expect(fx.platform.writes.map((w) => w.text)).toEqual(['one\nab']);
    expect(await fs.readFile(doc.path!, 'utf8')).toBe('one\nab');
    expect(doc.dirty).toBe(false);
    // Autosave is silent: no "Saved".
    expect(fx.toasts).toEqual([]);
  });

  it('never writes untitled documents, nor when the preference was turned off before the timer fired', async () => {
    const doc = await fx.open('notes.md', 'one\n');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const untitled = fx.docs.newUntitled();
    fx.type(untitled, '# draft');
    fx.type(doc, 'x');
    fx.prefs.autosave = false;
    await advance(AUTOSAVE_DELAY_MS * 2);
    expect(fx.platform.writes).toEqual([]);
    expect(fx.platform.saveSuggestions).toEqual([]);
    expect(untitled.dirty && doc.dirty).toBe(true);
  });

  it('a save or a close cancels the pending autosave', async () => {
    const a = await fx.open('a.md', 'a\n');
    const b = await fx.open('b.md', 'b\n');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fx.type(a, '1');
    fx.type(b, '2');
    fx.docs.setActive(a.id);
    await fx.flows.saveActive();
    fx.bridge!.answer('dialog.message', 1); // Don't Save
    await fx.flows.closeDocument(b.id);
    await advance(AUTOSAVE_DELAY_MS * 2);
    expect(fx.platform.writes.map((w) => nodePath.basename(w.path))).toEqual(['a.md']);
    expect(await fs.readFile(fx.platform.file('b.md'), 'utf8')).toBe('b\n');
  });

  it('reports one failure per run of failing autosaves, and again after a save worked', async () => {
    // The file's folder is replaced by a plain file: every write fails for real.
    const folder = fx.platform.file('project');
    await fs.mkdir(folder);
    const path = nodePath.join(folder, 'todo.md');
    await fs.writeFile(path, 'todo\n');
    await fx.flows.openPath(path);
    const doc = fx.docs.getActive()!;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await fs.rename(folder, folder + '.moved');
    await fs.writeFile(folder, 'not a folder');

    fx.type(doc, '1');
    await advance(AUTOSAVE_DELAY_MS);
    fx.type(doc, '2');
    await advance(AUTOSAVE_DELAY_MS);
    fx.type(doc, '3');
    await advance(AUTOSAVE_DELAY_MS);
    expect(fx.platform.writes).toHaveLength(3);
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not save todo\.md: .*ENOTDIR/);
    expect(doc.dirty).toBe(true);

    // The folder comes back; the next autosave works and forgets the mark.
    await fs.rm(folder);
    await fs.rename(folder + '.moved', folder);
    fx.type(doc, '4');
    await advance(AUTOSAVE_DELAY_MS);
    expect(await fs.readFile(path, 'utf8')).toBe('todo\n1234');
    expect(fx.toasts).toHaveLength(1);

    // So a new run of failures is reported again, once.
    await fs.rename(folder, folder + '.moved');
    await fs.writeFile(folder, 'not a folder');
    fx.type(doc, '5');
    await advance(AUTOSAVE_DELAY_MS);
    fx.type(doc, '6');
    await advance(AUTOSAVE_DELAY_MS);
    expect(fx.toasts).toHaveLength(2);
  });
});

describe('typing while a save is being written', () => {
  // Keys that arrive during the write are not on disk: the document stays
  // dirty, says nothing of "Saved", and its newer text keeps its protection.
  it.each([
    ['autosave off: the newer text gets its snapshot', false, 'one\na', ['one\nab']],
    ['autosave on: the newer text is written and the tab turns clean', true, 'one\nab', []],
  ])('%s', async (_label, autosave, disk, snapshots) => {
    fx.prefs.autosave = autosave;
    const doc = await fx.open('notes.md', 'one\n');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fx.type(doc, 'a');
    const release = fx.platform.hold('write');
    const saving = fx.flows.saveActive();
    await vi.waitFor(() => expect(fx.platform.writes).toHaveLength(1));
    fx.type(doc, 'b');
    release();
    await saving;
    expect(await fs.readFile(doc.path!, 'utf8')).toBe('one\na');
    expect(doc.dirty).toBe(true);
    expect(fx.toasts).toEqual([]);

    await advance(Math.max(SNAPSHOT_DELAY_MS, AUTOSAVE_DELAY_MS));
    await settle();
    expect((await storedSnapshots(fx.kv)).map((s) => s.text)).toEqual(snapshots);
    expect(await fs.readFile(doc.path!, 'utf8')).toBe(disk);
    expect(doc.dirty).toBe(!autosave);
  });
});

describe('afterEdit', () => {
  it('schedules the snapshot with the editor text and the file facts, only for dirty documents', async () => {
    const doc = await fx.open('notes.md', 'one\n');
    fx.prefs.autosave = false;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fx.flows.afterEdit(doc.id); // clean: nothing
    await fx.snapshots.flush();
    expect(fx.kv.written).toEqual([]);
    fx.type(doc, 'two');
    await fx.snapshots.flush();
    const [[key, snap]] = fx.kv.written.filter(([k, v]) => k.startsWith('snapshot:') && v !== null);
    expect(key).toBe(`snapshot:now:${doc.id}`);
    expect(snap).toEqual({
      text: 'one\ntwo',
      meta: expect.objectContaining({
        id: doc.id,
        path: doc.path,
        name: 'notes.md',
        encoding: 'utf-8',
        eol: 'lf',
        languageId: 'markdown',
        mtimeMs: doc.mtimeMs,
        anchor: fx.ws.editorState(doc.id)!.selection.main.anchor,
        head: fx.ws.editorState(doc.id)!.selection.main.head,
        tab: 0,
      }),
    });
  });

  it('builds no text of the editor, neither while typing nor when the snapshot is written', async () => {
    const doc = await fx.open('notes.md', 'one\n');
    fx.prefs.autosave = false;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const editorText = fx.ws.editorText;
    let reads = 0;
    fx.ws.editorText = (id) => (reads++, editorText(id));
    for (const key of 'abc') fx.type(doc, key);
    await advance(1000);
    fx.type(doc, 'd');
    await advance(SNAPSHOT_DELAY_MS);
    await settle();
    expect(reads).toBe(0);
    expect((await storedSnapshots(fx.kv)).map((s) => s.text)).toEqual(['one\nabcd']);
  });

  it('guesses the language of untitled code at most once a second, and not after an override', async () => {
    let clock = 10_000;
    const guessed: string[] = [];
    fx.prefs.autosave = false;
    const untitled = fx.docs.newUntitled();
    const adopt = fx.docs.adoptLanguage;
    fx.docs.adoptLanguage = (id, lang) => {
      guessed.push(lang);
      adopt(id, lang);
    };
    // The fixture's flows use the real clock; a second set with a fake one
    // shares the same store and workspace.
    const { createFlows } = await import('../../../src/app/flows');
    const flows = createFlows({
      platform: fx.platform,
      prefs: fx.prefs,
      docs: fx.docs,
      workspace: fx.ws,
      shell: fx.shell,
      snapshots: fx.snapshots,
      bridge: null,
      toast: () => {},
      now: () => clock,
    });
    const editor = fx.ws.editorFor(untitled.id)!;
    const setText = (text: string) =>
      editor.view.dispatch({ changes: { from: 0, to: editor.view.state.doc.length, insert: text } });

    setText('# Title');
    flows.afterEdit(untitled.id);
    expect(guessed).toEqual([]); // plain Markdown names no language
    clock += 500;
    setText('def main():\n    import os\n    print("hi")\n');
    flows.afterEdit(untitled.id);
    expect(untitled.languageId).toBe('markdown'); // within the second: skipped for good
    clock += 600;
    flows.afterEdit(untitled.id);
    expect(untitled.languageId).toBe('python');
    expect(guessed).toEqual(['python']);

    const other = fx.docs.newUntitled();
    fx.prefs.overrides['Untitled'] = 'markdown';
    const otherEditor = fx.ws.editorFor(other.id)!;
    otherEditor.view.dispatch({ changes: { from: 0, insert: 'def main():\n    import os\n' } });
    clock += 5000;
    flows.afterEdit(other.id);
    expect(other.languageId).toBe('markdown');
  });
});
