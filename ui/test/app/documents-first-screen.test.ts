/// <reference types="node" />
// A large file's first screen: the store shows it under a read-only record
// of its own while the rest is read, and the whole read then takes that
// record over, or takes it away when it fails.
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { isLocked } from '../../src/app/documents';
import type { ReadHead, ReadWatch } from '../../src/base/types';
import { createHarness, type Harness } from '../support/document-harness';

let h: Harness;
beforeEach(async () => {
  h = await createHarness();
});
afterEach(async () => {
  await h.dispose();
});

const TEXT = 'first line\nsecond line\n';

/**
 * Reads show `head` to their watch first; `during` runs once it is shown,
 * before the whole read, which then goes on as the file stand-in's.
 */
function firstScreenFirst(head: ReadHead, during: () => Promise<void> | void = () => {}) {
  const read = h.platform.readDocument.bind(h.platform);
  h.platform.readDocument = async (path, encoding, watch?: ReadWatch) => {
    await watch?.head(head);
    await during();
    return read(path, encoding);
  };
}

const head = { content: 'first line\n', encoding: 'utf-8' as const, size: 5000000 };

describe('a large file opened first screen first', () => {
  it('shows the first screen read-only, unremembered, and the whole read takes that record over', async () => {
    const path = await h.write('big.txt', TEXT);
    let seen: unknown = null;
    firstScreenFirst(head, () => {
      const [doc] = h.store.getAll();
      seen = {
        active: h.store.getActive() === doc,
        opening: doc.opening,
        locked: isLocked(doc),
        text: h.store.loadedText(doc.id),
        size: doc.size,
        recent: [...h.prefs.recentFiles],
      };
    });
    const doc = await h.store.open(path);
    expect(seen).toEqual({
      active: true,
      opening: true,
      locked: true,
      text: 'first line\n',
      size: 5000000,
      recent: [],
    });
    expect(h.store.getAll()).toEqual([doc]);
    expect(doc.id).toBe('doc-1');
    expect('opening' in doc).toBe(false);
    expect(isLocked(doc)).toBe(false);
    expect(doc.size).toBe(TEXT.length);
    expect(h.store.loadedText(doc.id)).toBe(TEXT);
    expect(h.prefs.recentFiles).toEqual([path]);
  });

  it('takes the first screen away when the whole read fails, back to the document before', async () => {
    const before = await h.store.open(await h.write('a.txt', 'a\n'));
    const path = await h.write('big.txt', TEXT);
    firstScreenFirst(head, () => fs.rm(path));
    await expect(h.store.open(path)).rejects.toThrow(/^Could not open big\.txt: /);
    expect(h.store.getAll()).toEqual([before]);
    expect(h.store.getActive()).toBe(before);
    expect(h.prefs.recentFiles).not.toContain(path);
  });

  it('refuses to save the first screen over the file', async () => {
    const path = await h.write('big.txt', TEXT);
    let saving: Promise<void> | null = null;
    firstScreenFirst(head, () => {
      const [doc] = h.store.getAll();
      h.mount(doc);
      saving = h.store.save(doc.id);
      return saving.catch(() => {});
    });
    await h.store.open(path);
    await expect(saving).rejects.toThrow('big.txt is still opening');
    expect(await fs.readFile(path, 'utf8')).toBe(TEXT);
  });

  it('stays closed when closed while the rest was read', async () => {
    const path = await h.write('big.txt', TEXT);
    firstScreenFirst(head, async () => {
      expect(await h.store.close(h.store.getAll()[0].id)).toBe('closed');
    });
    await h.store.open(path);
    expect(h.store.getAll()).toEqual([]);
    expect(h.prefs.recentFiles).toEqual([]);
  });
});
