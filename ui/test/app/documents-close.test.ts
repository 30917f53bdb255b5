/// <reference types="node" />
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DiskConflict, type UnsavedChoice } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import { createHarness, type Harness } from '../support/document-harness';

let h: Harness;
beforeEach(async () => {
  h = await createHarness();
});
afterEach(async () => {
  await h.dispose();
});

async function openThree(): Promise<DocumentRecord[]> {
  const docs: DocumentRecord[] = [];
  for (const name of ['one.md', 'two.md', 'three.md']) docs.push(await h.store.open(await h.write(name, name)));
  return docs;
}

describe('closing tabs', () => {
  it.each([
    ['the active first tab activates the new first one', 0, 0, 1],
    ['the active middle tab activates its left neighbour', 1, 1, 0],
    ['the active last tab activates its left neighbour', 2, 2, 1],
    ['an inactive tab keeps the active one', 2, 0, 2],
  ])('closing %s', async (_case, active, closed, expected) => {
    const docs = await openThree();
    h.store.setActive(docs[active].id);
    h.events.length = 0;
    expect(await h.store.close(docs[closed].id)).toBe('closed');
    expect(h.store.getAll()).toEqual(docs.filter((_, i) => i !== closed));
    expect(h.store.getActive()).toBe(docs[expected]);
    expect(h.events).toEqual([`closed:${docs[closed].id}`, 'changed']);
  });

  it('leaves nothing active when the last tab closes, and gives closed for an unknown id', async () => {
    const doc = h.store.newUntitled();
    expect(await h.store.close(doc.id)).toBe('closed');
    expect(h.store.getActive()).toBeNull();
    expect(h.store.getAll()).toEqual([]);
    h.events.length = 0;
    expect(await h.store.close(doc.id)).toBe('closed');
    expect(h.events).toEqual([]);
  });

  it('drops the loaded text with the document', async () => {
    const doc = await h.store.open(await h.write('a.md', 'a'));
    await h.store.close(doc.id);
    expect(h.store.loadedText(doc.id)).toBeNull();
  });

  it('returns a copy of the tab list', async () => {
    const docs = await openThree();
    h.store.getAll().pop();
    expect(h.store.getAll()).toEqual(docs);
  });
});

describe('setActive', () => {
  it('announces only a switch to another open document', async () => {
    const [one, two] = await openThree();
    h.events.length = 0;
    h.store.setActive(one.id);
    h.store.setActive(one.id);
    h.store.setActive('doc-42');
    expect(h.store.getActive()).toBe(one);
    expect(h.events).toEqual(['changed']);
    h.store.setActive(two.id);
    expect(h.store.getActive()).toBe(two);
  });
});

describe('move', () => {
  it.each([
    ['the first tab to the end', 0, 2, [1, 2, 0]],
    ['the last tab to the front', 2, 0, [2, 0, 1]],
    ['a tab one place right', 0, 1, [1, 0, 2]],
    ['past the end, clamped to it', 0, 9, [1, 2, 0]],
    ['before the front, clamped to it', 2, -4, [2, 0, 1]],
  ])('moves %s and keeps the active one', async (_case, from, to, order) => {
    const docs = await openThree();
    h.store.setActive(docs[1].id);
    h.events.length = 0;
    h.store.move(docs[from].id, to);
    expect(h.store.getAll()).toEqual(order.map((i) => docs[i]));
    expect(h.store.getActive()).toBe(docs[1]);
    expect(h.events).toEqual(['changed']);
  });

  it('announces nothing for a move to the same place, an unknown id or no number', async () => {
    const docs = await openThree();
    h.events.length = 0;
    h.store.move(docs[1].id, 1);
    h.store.move('doc-42', 0);
    h.store.move(docs[0].id, NaN);
    expect(h.store.getAll()).toEqual(docs);
    expect(h.events).toEqual([]);
  });
});

describe('closing with unsaved changes', () => {
  async function dirtyDoc(name = 'a.md'): Promise<DocumentRecord> {
    const doc = await h.store.open(await h.write(name, 'saved'));
    h.mount(doc);
    h.type(doc, 'edited');
    return doc;
  }

  it('closes a clean document without asking', async () => {
    const doc = await h.store.open(await h.write('a.md', 'a'));
    h.mount(doc);
    expect(await h.store.close(doc.id)).toBe('closed');
    expect(h.asked).toEqual([]);
  });

  // The three answers to the question: what the close gives, whether the
  // document stays (open and dirty), the file afterwards, and the events.
  it.each<[UnsavedChoice, 'closed' | 'cancelled', boolean, string, (id: string) => string[]]>([
    ['cancel', 'cancelled', true, 'saved', () => []],
    ['discard', 'closed', false, 'saved', (id) => [`closed:${id}`, 'changed']],
    ['save', 'closed', false, 'edited', (id) => [`saved:${id}`, 'changed', `closed:${id}`, 'changed']],
  ])('%s gives %s', async (answer, result, stays, onDisk, events) => {
    const doc = await dirtyDoc();
    h.answers.push(answer);
    h.events.length = 0;
    expect(await h.store.close(doc.id)).toBe(result);
    expect(h.asked).toEqual(['a.md']);
    expect(h.store.getAll()).toEqual(stays ? [doc] : []);
    if (stays) expect(doc.dirty).toBe(true);
    expect(await fs.readFile(doc.path!, 'utf8')).toBe(onDisk);
    expect(h.events).toEqual(events(doc.id));
  });

  it('save with a cancelled save dialog gives cancelled and keeps the new document open and dirty', async () => {
    const doc = h.store.newUntitled();
    h.mount(doc);
    h.type(doc, 'draft');
    h.answers.push('save');
    expect(await h.store.close(doc.id)).toBe('cancelled');
    expect(h.platform.saveSuggestions).toEqual(['Untitled.md']);
    expect(h.store.getAll()).toEqual([doc]);
    expect(doc.dirty).toBe(true);
  });

  it('a failing save fails the close and keeps the document', async () => {
    const dir = h.platform.file('sub');
    await fs.mkdir(dir);
    const path = `${dir}/a.md`;
    await fs.writeFile(path, 'saved');
    const doc = await h.store.open(path);
    h.mount(doc);
    h.type(doc, 'edited');
    await fs.rm(dir, { recursive: true });
    // Told that the file is gone, the user chose to save it anyway.
    h.store.acknowledge(doc.id, 'absent');
    h.answers.push('save');
    await expect(h.store.close(doc.id)).rejects.toThrow(/^Could not save a\.md: file error: /);
    expect(h.store.getAll()).toEqual([doc]);
    expect(doc.dirty).toBe(true);
  });

  it('leaves the document listed while its prompt waits; a second close meanwhile closes nothing else', async () => {
    const one = await dirtyDoc('one.md');
    const two = await dirtyDoc('two.md');
    let first!: (choice: 'discard') => void;
    let second!: (choice: 'discard') => void;
    h.answers.push(new Promise((resolve) => (first = resolve)), new Promise((resolve) => (second = resolve)));
    const closing = h.store.close(one.id);
    const again = h.store.close(one.id);
    await vi.waitFor(() => expect(h.asked).toEqual(['one.md', 'one.md']));
    expect(h.store.getAll()).toEqual([one, two]);
    second('discard');
    expect(await again).toBe('closed');
    first('discard');
    expect(await closing).toBe('closed');
    expect(h.store.getAll()).toEqual([two]);
    expect(h.store.getActive()).toBe(two);
    expect(h.events.filter((e) => e.startsWith('closed:'))).toEqual([`closed:${one.id}`]);
  });
});

describe('changes on disk', () => {
  it('reports changed or conflict for a new disk time, until that time is kept', async () => {
    const path = await h.write('a.md', 'a');
    const doc = await h.store.open(path);
    h.mount(doc);
    // Whole seconds: file systems keep finer times than a float of seconds carries.
    const later = Math.floor(doc.mtimeMs! / 1000) * 1000 + 60000;
    await fs.utimes(path, new Date(later), new Date(later));
    const disk = (await h.platform.statDocument(path)).mtimeMs!;
    expect(disk).toBe(later);

    expect(h.store.registerExternalCheck(doc.id, doc.mtimeMs!)).toBe('clean');
    expect(h.store.registerExternalCheck(doc.id, disk)).toBe('changed');
    h.type(doc, 'mine');
    expect(h.store.registerExternalCheck(doc.id, disk)).toBe('conflict');

    h.store.keepExternal(doc.id, disk);
    expect(h.store.registerExternalCheck(doc.id, disk)).toBe('clean');
    expect(h.store.registerExternalCheck(doc.id, disk + 1000)).toBe('conflict');
    h.store.keepExternal(doc.id, disk + 1000);
    expect(h.store.registerExternalCheck(doc.id, disk)).toBe('conflict');
    expect(h.store.registerExternalCheck(doc.id, disk + 1000)).toBe('clean');
  });

  it('is clean for unknown ids, documents without a time and on a phone-sized platform', async () => {
    const untitled = h.store.newUntitled();
    expect(h.store.registerExternalCheck(untitled.id, 5)).toBe('clean');
    expect(h.store.registerExternalCheck('doc-77', 5)).toBe('clean');
    const phone = await createHarness({ isMobile: true });
    try {
      const doc = await phone.store.open(await phone.write('a.md', 'a'));
      expect(phone.store.registerExternalCheck(doc.id, doc.mtimeMs! + 5000)).toBe('clean');
    } finally {
      await phone.dispose();
    }
  });

  it('takes the time of the last write as the document time', async () => {
    const path = await h.write('a.md', 'a');
    const doc = await h.store.open(path);
    h.mount(doc);
    const old = doc.mtimeMs!;
    const earlier = Math.floor(old / 1000) * 1000 - 60000;
    await fs.utimes(path, new Date(earlier), new Date(earlier));
    // Another program moved the time: only an overwrite writes now.
    await expect(h.store.save(doc.id)).rejects.toBeInstanceOf(DiskConflict);
    await h.store.save(doc.id, { overwrite: true });
    const disk = (await h.platform.statDocument(path)).mtimeMs!;
    expect(doc.mtimeMs).toBe(disk);
    expect(h.store.registerExternalCheck(doc.id, disk)).toBe('clean');
  });
});
