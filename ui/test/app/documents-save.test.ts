/// <reference types="node" />
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { suggestedSaveName } from '../../src/app/documents';
import type { DocumentRecord, SnapshotRecord } from '../../src/base/types';
import { createHarness, type Harness } from '../support/document-harness';

let h: Harness;
beforeEach(async () => {
  h = await createHarness();
});
afterEach(async () => {
  await h.dispose();
});

function snapshot(over: Partial<SnapshotRecord>): SnapshotRecord {
  return {
    key: 'k',
    id: 'doc-4',
    path: null,
    name: 'Untitled',
    text: '',
    encoding: 'utf-8',
    eol: 'lf',
    languageId: null,
    identity: null,
    mtimeMs: null,
    size: null,
    anchor: 0,
    head: 0,
    tab: null,
    savedAt: 1,
    ...over,
  };
}

describe('dirty flag and baseline', () => {
  it('stays clean through the editor fill, turns dirty at the first edit and stays dirty when the text comes back', async () => {
    const doc = await h.store.open(await h.write('a.md', 'hello'));
    const opened = h.changes();
    h.mount(doc);
    expect(doc.dirty).toBe(false);
    expect(h.changes()).toBe(opened);

    h.type(doc, 'hellox');
    expect(doc.dirty).toBe(true);
    expect(h.store.loadedText(doc.id)).toBeNull();
    h.type(doc, 'hello');
    expect(doc.dirty).toBe(true);
    expect(h.changes()).toBe(opened + 1);

    // A reload marks it clean explicitly.
    h.store.applyEdit(doc.id, 'hello', false);
    expect(doc.dirty).toBe(false);
    expect(h.changes()).toBe(opened + 2);
    h.store.applyEdit('doc-99', 'x', true);
  });

  it('builds the text from a getter only while there is a baseline to compare with', async () => {
    const doc = await h.store.open(await h.write('a.md', 'hello'));
    let reads = 0;
    const text = (t: string) => () => (reads++, t);
    h.store.applyEdit(doc.id, text('hello'), true);
    expect([doc.dirty, reads]).toEqual([false, 1]);
    h.store.applyEdit(doc.id, text('hellox'), true);
    expect([doc.dirty, reads]).toEqual([true, 2]);
    h.store.applyEdit(doc.id, text('hello'), true);
    expect([doc.dirty, reads]).toEqual([true, 2]);
  });

  it('compares later edits with the text as saved', async () => {
    const doc = await h.store.open(await h.write('a.md', 'one'));
    h.mount(doc);
    h.type(doc, 'two');
    await h.store.save(doc.id);
    expect(doc.dirty).toBe(false);
    expect(h.store.loadedText(doc.id)).toBe('two');
    h.type(doc, 'two');
    expect(doc.dirty).toBe(false);
    h.type(doc, 'three');
    expect(doc.dirty).toBe(true);
  });
});

describe('saving', () => {
  it('writes a document to its own path in the form it was read, without re-detecting its language', async () => {
    const path = await h.write('a.md', 'one\r\ntwo\r\n');
    const other = await h.store.open(await h.write('b.md', 'b'));
    const doc = await h.store.open(path);
    h.store.setActive(other.id);
    h.mount(doc);
    h.type(doc, 'one\ntwo\nthree\n');
    h.store.adoptLanguage(doc.id, 'ruby');
    h.events.length = 0;

    await h.store.save(doc.id);
    expect(await fs.readFile(path, 'utf8')).toBe('one\r\ntwo\r\nthree\r\n');
    expect(h.platform.writes.at(-1)).toMatchObject({ encoding: 'utf-8', eol: 'crlf' });
    expect(doc).toMatchObject({ path, name: 'a.md', dirty: false, languageId: 'ruby', recoveredFrom: null });
    expect(doc.mtimeMs).toBe(Math.trunc((await fs.stat(path)).mtimeMs));
    expect(h.prefs.recentFiles).toEqual([path, other.path]);
    expect(h.events).toEqual([`saved:${doc.id}`, 'changed']);
    expect(h.platform.saveSuggestions).toEqual([]);
  });

  it('asks where to put an untitled document, stays dirty when cancelled, and names and detects it when saved', async () => {
    const doc = h.store.newUntitled();
    expect(doc).toMatchObject({
      id: 'doc-1',
      path: null,
      name: 'Untitled',
      languageId: 'markdown',
      dirty: false,
      encoding: 'utf-8',
      eol: 'lf',
      mtimeMs: null,
      size: null,
    });
    h.mount(doc);
    h.type(doc, 'import os\ndef main():\n  pass\n');
    h.events.length = 0;

    await h.store.save(doc.id);
    expect(h.platform.saveSuggestions).toEqual(['Untitled.md']);
    expect(doc).toMatchObject({ path: null, dirty: true });
    expect(h.platform.writes).toEqual([]);
    expect(h.events).toEqual([]);

    const target = h.platform.file('notes.md');
    h.platform.saveAnswers.push(target);
    await h.store.save(doc.id);
    expect(doc).toMatchObject({ path: target, name: 'notes.md', dirty: false, languageId: 'markdown' });
    expect(await fs.readFile(target, 'utf8')).toBe('import os\ndef main():\n  pass\n');
    expect(h.prefs.recentFiles).toEqual([target]);
    expect(h.events).toEqual([`saved:${doc.id}`, 'changed']);
  });

  it('re-detects the language and heads the recent files after Save As to another path', async () => {
    const doc = await h.store.open(await h.write('draft.md', '# draft'));
    h.mount(doc);
    const target = h.platform.file('tool.py');
    await h.store.saveAs(doc.id, target);
    expect(doc).toMatchObject({ path: target, name: 'tool.py', languageId: 'python', dirty: false });
    expect(h.prefs.recentFiles).toEqual([target, h.platform.file('draft.md')]);
    expect(await fs.readFile(target, 'utf8')).toBe('# draft');
  });

  it('changes nothing when the write fails, naming the target', async () => {
    const path = await h.write('a.md', 'a');
    const doc = await h.store.open(path);
    h.mount(doc);
    h.type(doc, 'ab');
    const before = { ...doc };
    h.events.length = 0;
    await expect(h.store.saveAs(doc.id, h.platform.file('missing/b.md'))).rejects.toThrow(
      /^Could not save b\.md: file error: /,
    );
    expect(doc).toEqual(before);
    expect(h.events).toEqual([]);
    expect(h.prefs.recentFiles).toEqual([path]);
  });

  it('writes the text a document never shown was read with, also after its file went away', async () => {
    const path = await h.write('a.md', 'as read');
    const doc = await h.store.open(path);
    await fs.rm(path);
    h.store.markUnsaved(doc.id);
    expect(doc.dirty).toBe(true);
    expect(h.store.loadedText(doc.id)).toBe('as read');
    // Told it was deleted, the user saves it back.
    await h.store.save(doc.id, { overwrite: true });
    expect(await fs.readFile(path, 'utf8')).toBe('as read');
    expect(doc.dirty).toBe(false);
  });

  it('keeps a document dirty when it was edited while its write was under way', async () => {
    const path = await h.write('a.md', 'a');
    const doc = await h.store.open(path);
    h.mount(doc);
    h.type(doc, 'ab');
    const release = h.platform.hold('write');
    const saving = h.store.save(doc.id);
    await vi.waitFor(() => expect(h.platform.writes).toHaveLength(1));
    h.type(doc, 'abc');
    release();
    await saving;
    expect(await fs.readFile(path, 'utf8')).toBe('ab');
    expect(doc.dirty).toBe(true);
    h.type(doc, 'ab');
    expect(doc.dirty).toBe(true);
  });

  it('ignores unknown ids', async () => {
    await h.store.save('doc-9');
    await h.store.saveAs('doc-9', h.platform.file('x.md'));
    expect(h.platform.writes).toEqual([]);
  });

  it('shares after a write to a new path only for imported documents on a phone-sized platform', async () => {
    const phone = await createHarness({ isMobile: true });
    try {
      const path = await phone.write('a.md', 'a');
      const doc = await phone.store.open(path);
      phone.mount(doc);
      await phone.store.save(doc.id);
      expect(phone.platform.shares).toEqual([]);
      await phone.store.saveAs(doc.id, phone.platform.file('b.md'));
      expect(phone.platform.shares).toEqual([phone.platform.file('b.md')]);
      const fresh = phone.store.newUntitled();
      phone.mount(fresh);
      await phone.store.saveAs(fresh.id, phone.platform.file('c.md'));
      expect(phone.platform.shares).toHaveLength(1);
    } finally {
      await phone.dispose();
    }
  });
});

describe('recovered documents', () => {
  it('come back in place, dirty, and a save writes their own encoding and line endings', async () => {
    const original = await h.write(
      'notes.txt',
      Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('old\r\n', 'utf16le')]),
    );
    const first = await h.store.open(await h.write('a.md', 'a'));
    await h.store.open(await h.write('b.md', 'b'));
    const doc = h.store.newRecovered(
      snapshot({
        path: original,
        name: 'notes.txt',
        text: 'new\ntext\n',
        encoding: 'utf-16le',
        eol: 'crlf',
        mtimeMs: 1234,
      }),
      1,
    );
    expect(doc).toMatchObject({
      path: original,
      name: 'notes.txt',
      dirty: true,
      encoding: 'utf-16le',
      eol: 'crlf',
      mtimeMs: 1234,
      recoveredFrom: null,
    });
    expect(h.store.getAll().map((d) => d.name)).toEqual([first.name, 'notes.txt', 'b.md']);
    expect(h.store.getActive()).toBe(doc);
    expect(h.store.loadedText(doc.id)).toBe('new\ntext\n');
    h.mount(doc);
    expect(doc.dirty).toBe(true);

    await h.store.save(doc.id);
    expect(h.platform.saveSuggestions).toEqual([]);
    expect(await fs.readFile(original)).toEqual(
      Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('new\r\ntext\r\n', 'utf16le')]),
    );
    expect(doc).toMatchObject({ path: original, name: 'notes.txt', dirty: false });
  });

  it('keep the language the snapshot names, else detect it from the path, or Markdown without one', () => {
    const named = h.store.newRecovered(snapshot({ path: '/work/x.txt', name: 'x.txt', text: 'x', languageId: 'rust' }));
    const withPath = h.store.newRecovered(snapshot({ path: '/work/tool.py', name: 'tool.py', text: 'x = 1' }));
    const without = h.store.newRecovered(snapshot({ text: 'import os\ndef f(): pass' }));
    expect(named.languageId).toBe('rust');
    expect(withPath.languageId).toBe('python');
    expect(without).toMatchObject({ languageId: 'markdown', name: 'Untitled', path: null });
    expect(h.changes()).toBe(3);
  });
});

describe('suggested file names', () => {
  const base: DocumentRecord = {
    id: 'doc-1',
    path: null,
    name: 'Untitled',
    languageId: 'markdown',
    dirty: true,
    encoding: 'utf-8',
    eol: 'lf',
    mtimeMs: null,
    size: null,
    imported: false,
    recoveredFrom: null,
    identity: null,
  };
  it.each([
    ['a new document', {}, 'Untitled.md'],
    ['an untitled Python guess', { languageId: 'python' }, 'Untitled.py'],
    ['plain text', { languageId: 'plaintext' }, 'Untitled.txt'],
    ['a language the registry does not know', { languageId: 'klingon' }, 'Untitled.txt'],
    ['a name with a dot', { name: 'v1.2 notes' }, 'v1.2 notes'],
    ['a document with a path', { path: '/a/README', name: 'README' }, 'README'],
    ['a recovered document', { name: 'notes.txt (recovered)', recoveredFrom: '/a/notes.txt' }, 'notes.txt'],
    ['a recovered document whose path has no name', { name: 'x (recovered)', recoveredFrom: '/' }, 'x (recovered)'],
  ])('%s', (_case, over, expected) => {
    expect(suggestedSaveName({ ...base, ...over })).toBe(expected);
  });
});

describe('languages', () => {
  it('records an override under the path, or the name, saves the preferences and applies it on the next open', async () => {
    const path = await h.write('notes.md', '# n');
    const doc = await h.store.open(path);
    const untitled = h.store.newUntitled();
    h.events.length = 0;

    h.store.overrideLanguage(doc.id, 'python');
    h.store.overrideLanguage(untitled.id, 'markdown');
    expect(doc.languageId).toBe('python');
    expect(h.prefs.overrides).toEqual({ [path]: 'python', Untitled: 'markdown' });
    expect(h.events).toEqual(['changed', 'changed']);
    await vi.waitFor(async () =>
      expect(await h.platform.prefs.get('prefs')).toMatchObject({
        overrides: { [path]: 'python', Untitled: 'markdown' },
      }),
    );

    await h.store.close(doc.id);
    expect((await h.store.open(path)).languageId).toBe('python');
  });

  it('adopts a guessed language without storing it, announcing only a real change', () => {
    const doc = h.store.newUntitled();
    h.events.length = 0;
    h.store.adoptLanguage(doc.id, 'markdown');
    expect(h.events).toEqual([]);
    h.store.adoptLanguage(doc.id, 'python');
    expect(doc.languageId).toBe('python');
    expect(h.events).toEqual(['changed']);
    expect(h.prefs.overrides).toEqual({});
    h.store.adoptLanguage('doc-9', 'rust');
    h.store.overrideLanguage('doc-9', 'rust');
    expect(h.events).toEqual(['changed']);
  });
});
