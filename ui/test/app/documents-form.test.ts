/// <reference types="node" />
// The form a save writes (encoding, line endings) as the store keeps it: a
// conversion marks the document dirty, and going back to the form on disk
// with the text untouched makes it clean again. (Mixed breaks come from the
// real host only; the end-to-end tests cover them.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { isLocked } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import { createHarness, type Harness } from '../support/document-harness';

let h: Harness;
beforeEach(async () => {
  h = await createHarness();
});
afterEach(async () => {
  await h.dispose();
});

describe('the form of a document', () => {
  it('is dirty while converted, clean again when the conversion is undone, and saved in the new form', async () => {
    const doc = await h.store.open(await h.write('a.txt', 'caf\u00e9\n'));
    h.mount(doc);
    h.store.setForm(doc.id, { encoding: 'utf-16le', eol: 'crlf', mixed: false });
    expect([doc.encoding, doc.eol, doc.dirty]).toEqual(['utf-16le', 'crlf', true]);
    h.store.setForm(doc.id, { encoding: 'utf-8', eol: 'lf', mixed: false });
    expect(doc.dirty).toBe(false);

    // Back in the form on disk after the text changed: still unsaved.
    h.store.setForm(doc.id, { encoding: 'utf-16be', eol: 'lf', mixed: false });
    h.type(doc, 'caf\u00e9!\n');
    h.store.setForm(doc.id, { encoding: 'utf-8', eol: 'lf', mixed: false });
    expect(doc.dirty).toBe(true);

    h.store.setForm(doc.id, { encoding: 'utf-16be', eol: 'lf', mixed: false });
    await h.store.save(doc.id);
    expect(doc.dirty).toBe(false);
    expect(h.platform.writes.at(-1)).toMatchObject({ encoding: 'utf-16be', eol: 'lf' });
  });

  it.each([
    ['a text read exactly', {}, false],
    ['a text not read exactly', { inexact: true }, true],
    ['a file over the size limit', { size: 52428801 }, true],
  ])('%s is locked: %s', (_name, over, locked) => {
    const doc = { size: 10, ...over } as DocumentRecord;
    expect(isLocked(doc)).toBe(locked);
  });
});
