/// <reference types="node" />
// Files changed by another program: a clean document takes the change in
// place, a dirty one is told in a notice and keeps its text until the user
// chooses, a deleted file is said so, and a save never writes over a change
// the user has not seen.
import { promises as fs } from 'node:fs';
import { undo } from '@codemirror/commands';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_DELAY_MS } from '../../../src/app/flows';
import type { DocumentRecord } from '../../../src/base/types';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';
import { settle, storedSnapshots } from '../../support/snapshots-memory-store';

let fx: FlowsFixture;
let a: DocumentRecord, b: DocumentRecord;

/** Another program rewrites the file, with a modification time of its own. */
async function changeOnDisk(doc: DocumentRecord, text: string, secondsLater: number) {
  await fs.writeFile(doc.path!, text);
  const when = new Date((doc.mtimeMs ?? Date.now()) + secondsLater * 1000);
  await fs.utimes(doc.path!, when, when);
}

/** The notice over the active document: its text and its buttons. */
const shown = () => {
  const n = fx.notice();
  return n ? [n.text, ...n.actions.map((x) => x.label)] : null;
};
const press = async (label: string) => {
  fx.notice()!
    .actions.find((x) => x.label === label)!
    .run();
  for (let i = 0; i < 5; i++) await settle();
};

beforeEach(async () => {
  fx = await createFlowsFixture();
  a = await fx.open('a.md', 'one\ntwo\nthree\n');
  b = await fx.open('b.md', 'b\n');
  fx.docs.setActive(a.id);
});
afterEach(async () => {
  vi.useRealTimers();
  await fx.dispose();
});

describe('a change on disk', () => {
  it('is taken in place by a clean document, active or not: same record and tab, cursor kept, one undo back', async () => {
    const view = fx.ws.editorFor(a.id)!.view;
    view.dispatch({ selection: { anchor: 'one\ntw'.length } });
    await fx.flows.checkExternalChange();
    expect(fx.platform.reads).toHaveLength(2); // unchanged: nothing read again

    await changeOnDisk(a, 'zero\none\ntwo\nthree, changed\n', 10);
    await changeOnDisk(b, 'b, changed\n', 10);
    await fx.flows.checkExternalChange();
    expect(fx.ids()).toEqual([a.id, b.id]);
    expect(fx.text(a)).toBe('zero\none\ntwo\nthree, changed\n');
    expect(view.state.sliceDoc(view.state.selection.main.head - 2, view.state.selection.main.head)).toBe('tw');
    expect(a).toMatchObject({ dirty: false });
    fx.docs.setActive(b.id);
    expect(fx.text(b)).toBe('b, changed\n');
    expect(fx.bridge!.calls).toEqual([]);
    expect(shown()).toBeNull();

    // The reload is one step of the history: undone, the old text is back and unsaved.
    undo(view);
    expect(fx.text(a)).toBe('one\ntwo\nthree\n');
    expect(a.dirty).toBe(true);
  });

  it('is told to a dirty document, whose text stays; Keep Mine holds until the next change, Reload takes it', async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs 1\n', 10);
    await fx.flows.fileChanged(a.path!);
    expect(shown()).toEqual(['a.md changed on disk', 'Reload', 'Keep Mine']);
    expect(fx.text(a)).toBe('one\ntwo\nthree\nmine');

    await press('Keep Mine');
    expect(shown()).toBeNull();
    await fx.flows.checkExternalChange(); // the same disk state: nothing more
    expect(shown()).toBeNull();
    // The user has seen it: a save writes over it without asking.
    await fx.flows.saveActive();
    expect(await fs.readFile(a.path!, 'utf8')).toBe('one\ntwo\nthree\nmine');
    expect(fx.bridge!.calls).toEqual([]);

    fx.type(a, '!');
    await changeOnDisk(a, 'theirs 2\n', 20);
    await fx.flows.fileChanged(a.path!);
    await press('Reload');
    expect(fx.text(a)).toBe('theirs 2\n');
    expect(a.dirty).toBe(false);
    expect(shown()).toBeNull();
    expect(fx.toasts).toEqual(['Saved']);
  });

  it('keys typed while a clean document is read again stay: it is told instead', async () => {
    await changeOnDisk(a, 'theirs\n', 10);
    const release = fx.platform.hold('read');
    const check = fx.flows.fileChanged(a.path!);
    while (fx.platform.reads.length < 3) await settle();
    fx.type(a, 'typed');
    release();
    await check;
    expect(fx.text(a)).toBe('one\ntwo\nthree\ntyped');
    expect(shown()?.[0]).toBe('a.md changed on disk');
  });

  it('leaves a dirty document unsaved when its edits are undone: the text it read is not on disk any more', async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
    await fx.flows.fileChanged(a.path!);
    undo(fx.ws.editorFor(a.id)!.view);
    expect(fx.text(a)).toBe('one\ntwo\nthree\n');
    expect(a.dirty).toBe(true);
  });

  it('is waited for by a document in the background, shown when it comes to the front', async () => {
    fx.docs.setActive(b.id);
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
    await fx.flows.fileChanged(a.path!);
    expect(shown()).toBeNull();
    fx.docs.setActive(a.id);
    expect(shown()?.[0]).toBe('a.md changed on disk');
  });
});

describe('a save over a change the user has not seen', () => {
  beforeEach(async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
  });

  it.each([
    ['Cancel', 2, 'theirs\n', 'one\ntwo\nthree\nmine', true],
    ['Overwrite', 0, 'one\ntwo\nthree\nmine', 'one\ntwo\nthree\nmine', false],
    ['Reload', 1, 'theirs\n', 'theirs\n', false],
  ])('asks first; %s', async (_label, button, disk, text, dirty) => {
    fx.bridge!.answer('dialog.message', button);
    await fx.flows.saveActive();
    expect(fx.bridge!.calls).toEqual([
      {
        name: 'dialog.message',
        args: {
          title: 'Tolvane',
          message: 'a.md changed on disk since you opened it.',
          kind: 'warning',
          buttons: ['Overwrite', 'Reload', 'Cancel'],
          defaultButton: 2,
        },
      },
    ]);
    expect(await fs.readFile(a.path!, 'utf8')).toBe(disk);
    expect(fx.text(a)).toBe(text);
    expect(a.dirty).toBe(dirty);
    expect(fx.toasts).toEqual(button === 0 ? ['Saved'] : []);
  });

  it('by autosave writes nothing and shows the notice; after Keep Mine the next one writes', async () => {
    fx.prefs.autosave = true;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const advance = async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      for (let i = 0; i < 5; i++) {
        await fx.platform.idle();
        await settle();
      }
    };
    fx.type(a, '!');
    await advance(AUTOSAVE_DELAY_MS);
    expect(await fs.readFile(a.path!, 'utf8')).toBe('theirs\n');
    expect(shown()?.[0]).toBe('a.md changed on disk');
    expect(fx.bridge!.calls).toEqual([]);
    expect(fx.toasts).toEqual([]);

    await press('Keep Mine');
    fx.type(a, '?');
    await advance(AUTOSAVE_DELAY_MS);
    expect(await fs.readFile(a.path!, 'utf8')).toBe('one\ntwo\nthree\nmine!?');
  });
});

describe('a file that went', () => {
  it('deleted: the notice, the text kept, unsaved and snapshotted, never autosaved; its Save writes it again', async () => {
    fx.prefs.autosave = true;
    await fs.rm(a.path!);
    await fx.flows.fileChanged(a.path!);
    expect(shown()).toEqual(['a.md was deleted on disk', 'Save', 'Close']);
    expect(a).toMatchObject({ missing: true, dirty: true });
    expect(fx.text(a)).toBe('one\ntwo\nthree\n');
    // The text is on disk nowhere else now: a snapshot holds it.
    await fx.snapshots.flush();
    expect((await storedSnapshots(fx.kv)).map((snap) => snap.text)).toEqual(['one\ntwo\nthree\n']);
    await fx.flows.runAutosave(a.id);
    await expect(fs.stat(a.path!)).rejects.toThrow();
    await press('Save');
    expect(await fs.readFile(a.path!, 'utf8')).toBe('one\ntwo\nthree\n');
    expect(a.missing).toBeUndefined();
    expect(a.dirty).toBe(false);
    expect(shown()).toBeNull();
  });

  it('deleted unseen: a plain save makes nothing, it shows the notice; the save after it writes', async () => {
    fx.type(a, 'mine');
    await fs.rm(a.path!);
    await fx.flows.saveActive();
    await expect(fs.stat(a.path!)).rejects.toThrow();
    expect(shown()?.[0]).toBe('a.md was deleted on disk');
    expect(fx.toasts).toEqual([]);
    await fx.flows.saveActive();
    expect(await fs.readFile(a.path!, 'utf8')).toBe('one\ntwo\nthree\nmine');
    expect(fx.toasts).toEqual(['Saved']);
    expect(shown()).toBeNull();
  });

  it('moved away and back, untouched: nothing to say, and a save writes as before', async () => {
    fx.type(a, 'mine');
    await fs.rename(a.path!, a.path! + '.away');
    await fx.flows.fileChanged(a.path!);
    expect(shown()?.[0]).toBe('a.md was deleted on disk');
    await fs.rename(a.path! + '.away', a.path!);
    await fx.flows.fileChanged(a.path!);
    expect(shown()).toBeNull();
    expect(a.missing).toBeUndefined();
    await fx.flows.saveActive();
    expect(await fs.readFile(a.path!, 'utf8')).toBe('one\ntwo\nthree\nmine');
  });

  it.each([
    ['a folder', async (path: string) => fs.mkdir(path), /^a\.md changed on disk and can't be read: file error: /],
    [
      'a binary file',
      async (path: string) => fs.writeFile(path, Buffer.from([0x61, 0, 0x62])),
      /^a\.md changed on disk and can't be read: file contains NUL bytes/,
    ],
  ])('replaced by %s: a reload keeps the text, unsaved, and says why', async (_kind, replace, reason) => {
    await fs.rm(a.path!);
    await replace(a.path!);
    await fx.flows.checkExternalChange();
    expect(shown()?.[0]).toMatch(reason);
    expect(fx.ids()).toEqual([a.id, b.id]);
    expect(fx.text(a)).toBe('one\ntwo\nthree\n');
    expect(a.dirty).toBe(true);
  });
});

describe('what is not looked at', () => {
  it('untitled documents, failed stats and phone-sized hosts', async () => {
    const untitled = fx.docs.newUntitled();
    fx.type(untitled, 'x');
    fx.platform.statDocument = async () => {
      throw 'stat failed';
    };
    await changeOnDisk(a, 'theirs\n', 10);
    await fx.flows.checkExternalChange();
    expect(fx.text(a)).toBe('one\ntwo\nthree\n');
    expect(shown()).toBeNull();
    expect(fx.toasts).toEqual([]);

    const phone = await createFlowsFixture({ isMobile: true });
    try {
      const doc = await phone.open('p.md', 'p\n');
      await changeOnDisk(doc, 'theirs\n', 10);
      await phone.flows.checkExternalChange();
      expect(phone.text(doc)).toBe('p\n');
    } finally {
      await phone.dispose();
    }
  });

  it('an answer that comes after a Save As moved the document', async () => {
    // The focus coming back from the Save As dialog checks the old file while
    // the copy is being written; its answer must not touch the copy.
    fx.type(a, 'edited ');
    const stat = fx.platform.statDocument;
    let statted!: () => void;
    const held = new Promise<void>((r) => (statted = r));
    fx.platform.statDocument = async (path) => {
      const answer = await stat(path);
      await held;
      return answer;
    };
    const copy = fx.platform.file('copy.md');
    fx.platform.saveAnswers.push(copy);
    await changeOnDisk(a, 'theirs\n', 10);
    const check = fx.flows.checkExternalChange();
    await settle();
    await fx.flows.saveActiveAs();
    statted();
    await check;
    expect(a).toMatchObject({ path: copy, dirty: false });
    expect(shown()).toBeNull();
    expect(fx.bridge!.calls).toEqual([]);
  });
});
