/// <reference types="node" />
// Opening from every route, Save and Save As, and closing a tab. The
// questions asked before a close and after a change on disk are tested
// beside their flows (close.test.ts, disk-changes.test.ts).
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';

let fx: FlowsFixture;
beforeEach(async () => {
  fx = await createFlowsFixture();
});
afterEach(() => fx.dispose());

const names = () => fx.docs.getAll().map((d) => d.name);

describe('opening', () => {
  it('files from outside: a refused content and a failed import are reported, the others open in order', async () => {
    const paths = [
      await fx.write('one.md', '# one\n'),
      await fx.write('photo.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0x00])),
      await fx.write('gone.txt', 'x'),
      await fx.write('two.py', 'print(2)\n'),
    ];
    const importDocument = fx.platform.importDocument;
    fx.platform.importDocument = async (path) => {
      if (path.endsWith('gone.txt')) throw 'copy failed: disk full';
      return importDocument(path);
    };
    await fx.flows.importAndOpen(paths);
    expect(names()).toEqual(['one.md', 'two.py']);
    expect(fx.docs.getActive()?.name).toBe('two.py');
    expect(fx.toasts).toEqual([
      'copy failed: disk full',
      'Could not open photo.png: file contains NUL bytes, refusing to open it as text',
    ]);
    expect(fx.platform.reads).toEqual([paths[0], paths[1], paths[3]]);
  });

  it('an open path is only activated; a vanished recent file is reported and stays in the list', async () => {
    const first = await fx.open('a.md', 'a\n');
    await fx.open('b.md', 'b\n');
    const reads = fx.platform.reads.length;
    await fx.flows.openPaths([first.path!]);
    expect(fx.docs.getActive()?.id).toBe(first.id);
    expect(fx.platform.reads).toHaveLength(reads);

    await fs.rm(first.path!);
    await fx.flows.closeActive();
    expect(fx.prefs.recentFiles).toContain(first.path);
    await fx.flows.openRecentFile(first.path!);
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not open a\.md: file error: ENOENT/);
    expect(fx.prefs.recentFiles).toContain(first.path);
    expect(names()).toEqual(['b.md']);
  });

  it('a cancelled Open over the recents screen returns to the open document; a refused pick is a toast', async () => {
    const doc = await fx.open('a.md', 'a\n');
    fx.shell.renderEmptyState(fx.prefs.recentFiles);
    expect(fx.shell.isShowingRecents()).toBe(true);
    await fx.flows.openFiles(); // no answer queued: cancelled
    expect(fx.shell.isShowingRecents()).toBe(false);
    expect(fx.docs.getActive()?.id).toBe(doc.id);
    expect(fx.toasts).toEqual([]);

    fx.platform.openAnswers.push(new Error("photo.png isn't a text or code file Tolvane can open."));
    await fx.flows.openFiles();
    expect(fx.toasts).toEqual(["photo.png isn't a text or code file Tolvane can open."]);
    fx.platform.openAnswers.push([await fx.write('c.md', 'c\n')]);
    await fx.flows.openFiles();
    expect(names()).toEqual(['a.md', 'c.md']);
  });
});

describe('saving', () => {
  it('an untitled document: a cancelled dialog shows nothing, a chosen path renames it and shows "Saved"', async () => {
    const doc = fx.docs.newUntitled();
    fx.type(doc, '# plan');
    await fx.flows.saveActive();
    expect(fx.platform.saveSuggestions).toEqual(['Untitled.md']);
    expect(fx.toasts).toEqual([]);
    expect(doc.dirty).toBe(true);

    const target = fx.platform.file('notes.md');
    fx.platform.saveAnswers.push(target);
    await fx.flows.saveActive();
    expect(fx.toasts).toEqual(['Saved']);
    expect(doc).toMatchObject({ name: 'notes.md', path: target, dirty: false });
    expect(fx.prefs.recentFiles[0]).toBe(target);
    expect(await fs.readFile(target, 'utf8')).toBe('# plan');
  });

  it('a clean document is written again; Save As writes the new path in the same encoding', async () => {
    const path = await fx.write('crlf.md', Buffer.from('\ufeffone\r\ntwo\r\n'));
    await fx.flows.openPath(path);
    const doc = fx.docs.getActive()!;
    await fx.flows.saveActive();
    expect(fx.platform.writes).toHaveLength(1);
    expect(fx.toasts).toEqual(['Saved']);

    await fx.flows.saveActiveAs(); // cancelled: silent
    expect(fx.toasts).toEqual(['Saved']);
    const copy = fx.platform.file('copy.py');
    fx.platform.saveAnswers.push(copy);
    fx.type(doc, 'three');
    await fx.flows.saveActiveAs();
    expect(fx.platform.saveSuggestions).toEqual(['crlf.md', 'crlf.md']);
    expect(await fs.readFile(copy)).toEqual(Buffer.from('\ufeffone\r\ntwo\r\nthree'));
    expect(doc).toMatchObject({ name: 'copy.py', languageId: 'python', dirty: false });
    expect(fx.toasts).toEqual(['Saved', 'Saved']);
  });

  it('a read-only document is never written, by Save or Save As', async () => {
    const doc = await fx.open('big.md', 'big\n');
    doc.size = 52428801;
    fx.type(doc, '!');
    fx.toasts.length = 0; // the workspace's own warning on the redraw
    await fx.flows.saveActive();
    await fx.flows.saveActiveAs();
    expect(fx.toasts).toEqual(['Read-only: this file is over 50 MB', 'Read-only: this file is over 50 MB']);
    expect(fx.platform.writes).toEqual([]);
    expect(fx.platform.saveSuggestions).toEqual([]);
  });

  it('a failed write is a toast and the document stays dirty with its path', async () => {
    const doc = await fx.open('a.md', 'a\n');
    fx.type(doc, '!');
    await fs.rm(fx.platform.dir, { recursive: true });
    // The first save finds the file gone: the user is told so, nothing is tried.
    await fx.flows.saveActive();
    expect(fx.toasts).toEqual([]);
    expect(doc.missing).toBe(true);
    // The second one, after that, tries and fails.
    await fx.flows.saveActive();
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not save a\.md: /);
    expect(doc).toMatchObject({ dirty: true, name: 'a.md' });
  });

  it('without an active document the commands do nothing', async () => {
    await fx.flows.saveActive();
    await fx.flows.saveActiveAs();
    await fx.flows.closeActive();
    await fx.flows.shareActive();
    expect(fx.toasts).toEqual([]);
    expect(fx.bridge!.calls).toEqual([]);
  });
});

describe('closing', () => {
  it('a tab whose chosen save fails stays open with a toast; closing by id closes that tab only', async () => {
    const a = await fx.open('a.md', 'a\n');
    const b = await fx.open('b.md', 'b\n');
    fx.type(b, '!');
    await fs.rm(b.path!);
    await fs.mkdir(b.path!); // a folder where the file was: the write fails
    fx.bridge!.answer('dialog.message', 0);
    await fx.flows.closeActive();
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not save b\.md: /);
    expect(names()).toEqual(['a.md', 'b.md']);

    await fx.flows.closeDocument(a.id);
    expect(names()).toEqual(['b.md']);
  });
});
