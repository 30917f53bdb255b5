/// <reference types="node" />
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDocumentStore, isReadOnly } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import { createHarness, freshPrefs, type Harness } from '../support/document-harness';

let h: Harness;
beforeEach(async () => {
  h = await createHarness();
});
afterEach(async () => {
  await h.dispose();
});

describe('opening a path', () => {
  it('creates an active record from the read, keeps the text as baseline and heads the recent files', async () => {
    const path = await h.write('tool.py', 'import os\r\nprint(1)\r\n');
    const stat = await fs.stat(path);
    const doc = await h.store.open(path);
    expect(doc).toEqual({
      id: 'doc-1',
      path,
      name: 'tool.py',
      languageId: 'python',
      dirty: false,
      encoding: 'utf-8',
      eol: 'crlf',
      mtimeMs: Math.trunc(stat.mtimeMs),
      size: stat.size,
      imported: false,
      recoveredFrom: null,
      identity: { dev: stat.dev, ino: stat.ino, size: stat.size, mtimeMs: Math.trunc(stat.mtimeMs) },
      indentation: { style: 'space', size: 4, tabWidth: 4 },
    });
    expect(h.store.getActive()).toBe(doc);
    expect(h.store.loadedText(doc.id)).toBe('import os\nprint(1)\n');
    expect(h.prefs.recentFiles).toEqual([path]);
    expect(h.events).toEqual(['changed']);
  });

  it('detects the language from the first line when the name says nothing', async () => {
    const doc = await h.store.open(await h.write('deploy', '#!/usr/bin/env python3\nprint(1)\n'));
    expect(doc.languageId).toBe('python');
  });

  it('activates an already open path without reading it again or touching the recent files', async () => {
    const a = await h.store.open(await h.write('a.md', '# a'));
    const b = await h.store.open(await h.write('b.md', '# b'));
    expect(h.store.getActive()).toBe(b);
    const before = h.changes();

    const again = await h.store.open(a.path!);
    expect(again).toBe(a);
    expect(h.store.getActive()).toBe(a);
    expect(h.store.getAll()).toEqual([a, b]);
    expect(h.platform.reads).toEqual([a.path, b.path]);
    expect(h.prefs.recentFiles).toEqual([b.path, a.path]);
    expect(h.changes()).toBe(before + 1);

    // Already active: nothing at all happens.
    await h.store.open(a.path!);
    expect(h.changes()).toBe(before + 1);
  });

  it('merges two overlapping opens of one path into one record', async () => {
    const path = await h.write('notes.md', '# notes');
    const other = await h.store.open(await h.write('other.md', 'x'));
    const release = h.platform.hold('read');
    const first = h.store.open(path);
    const second = h.store.open(path);
    await Promise.resolve();
    release();
    const [d1, d2] = await Promise.all([first, second]);
    expect(d2).toBe(d1);
    expect(h.store.getAll()).toEqual([other, d1]);
    expect(h.store.getActive()).toBe(d1);
    expect(h.platform.reads.filter((p) => p === path)).toHaveLength(1);
    expect(h.prefs.recentFiles).toEqual([path, other.path]);
  });

  it('fails both overlapping opens when the shared read fails, creating nothing', async () => {
    const path = h.platform.file('gone.md');
    const release = h.platform.hold('read');
    const first = h.store.open(path);
    const second = h.store.open(path);
    release();
    const results = await Promise.allSettled([first, second]);
    for (const r of results) {
      expect(r.status).toBe('rejected');
      expect((r as PromiseRejectedResult).reason.message).toMatch(/^Could not open gone\.md: file error: /);
    }
    expect(h.store.getAll()).toEqual([]);
    // A later open reads again.
    await h.write('gone.md', 'back');
    expect((await h.store.open(path)).name).toBe('gone.md');
  });

  it.each([
    [
      'a picture by its content, whatever its name',
      'image.png',
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d]),
      'Could not open image.png: file contains NUL bytes, refusing to open it as text',
      true,
    ],
    [
      'a read failure, by base name',
      'data.txt',
      Buffer.from([0x61, 0x00, 0x62]),
      'Could not open data.txt: file contains NUL bytes, refusing to open it as text',
      true,
    ],
  ])('refuses %s', async (_case, name, bytes, message, read) => {
    const path = await h.write(name, bytes);
    await expect(h.store.open(path)).rejects.toThrow(message);
    expect(h.platform.reads).toEqual(read ? [path] : []);
    expect(h.store.getAll()).toEqual([]);
    expect(h.store.getActive()).toBeNull();
    expect(h.prefs.recentFiles).toEqual([]);
    expect(h.events).toEqual([]);
  });

  it.each(['app.log', 'notes.rst', 'export.dat', 'README.old', 'photo.png'])(
    'opens %s, a name outside the language list, as Plain Text when its content is text',
    async (name) => {
      const path = await h.write(name, 'plain words\n');
      const doc = await h.store.open(path);
      expect([doc.name, doc.languageId]).toEqual([name, 'plaintext']);
      expect(h.store.loadedText(doc.id)).toBe('plain words\n');
    },
  );

  it('names a missing file in a missing folder by its base name', async () => {
    const path = h.platform.file('nowhere/notes.md');
    await expect(h.store.open(path)).rejects.toThrow(/^Could not open notes\.md: file error: .*ENOENT/);
  });

  it('marks the record imported on a phone-sized platform', async () => {
    const phone = await createHarness({ isMobile: true });
    try {
      const doc = await phone.store.open(await phone.write('a.md', 'x'));
      expect(doc.imported).toBe(true);
    } finally {
      await phone.dispose();
    }
  });
});

describe('opening from the picker', () => {
  it('opens every picked path, keeps what opened and reports the first failure', async () => {
    const a = await h.write('a.md', 'a');
    const c = await h.write('c.js', 'c');
    h.platform.openAnswers.push([a, h.platform.file('missing.md'), h.platform.file('photo.png'), c]);
    await expect(h.store.openPicked()).rejects.toThrow(/^Could not open missing\.md: /);
    expect(h.store.getAll().map((d) => d.name)).toEqual(['a.md', 'c.js']);
    expect(h.store.getActive()?.name).toBe('c.js');
  });

  it('gives the records, nothing on a cancelled pick, and the picker failure as it is', async () => {
    const a = await h.write('a.md', 'a');
    h.platform.openAnswers.push([a], [], new Error("photo.png isn't a text or code file Tolvane can open."));
    expect((await h.store.openPicked()).map((d) => d.path)).toEqual([a]);
    expect(await h.store.openPicked()).toEqual([]);
    await expect(h.store.openPicked()).rejects.toThrow("photo.png isn't a text or code file Tolvane can open.");
    expect(h.store.getAll()).toHaveLength(1);
  });
});

describe('opening a batch', () => {
  it('reads side by side, adds in the order given, tells one change and takes the recent files once', async () => {
    const paths = await Promise.all(['a.md', 'b.py', 'c.txt', 'd.js'].map((n) => h.write(n, `text of ${n}`)));
    const open = await h.store.open(paths[2]);
    h.events.length = 0;
    const release = h.platform.hold('read');
    const batch = h.store.openMany([...paths, h.platform.file('gone.md'), paths[0]]);
    // Every new file's read is asked for before the first one is in.
    await vi.waitFor(() => expect(h.platform.reads.length).toBeGreaterThanOrEqual(5));
    expect(h.store.getAll()).toEqual([open]);
    release();
    const { opened, failures } = await batch;
    expect(opened.map((d) => d.name)).toEqual(['a.md', 'b.py', 'c.txt', 'd.js', 'a.md']);
    expect(opened[2]).toBe(open);
    expect(failures).toHaveLength(1);
    expect(String(failures[0])).toMatch(/^Error: Could not open gone\.md: /);
    expect(h.store.getAll().map((d) => d.name)).toEqual(['c.txt', 'a.md', 'b.py', 'd.js']);
    expect(h.store.getActive()?.name).toBe('a.md');
    expect(h.store.getAll().map((d) => [d.languageId, h.store.loadedText(d.id)])).toEqual([
      ['plaintext', 'text of c.txt'],
      ['markdown', 'text of a.md'],
      ['python', 'text of b.py'],
      ['javascript', 'text of d.js'],
    ]);
    expect(h.events).toEqual(['changed']);
    // As one by one: a path already open is brought to the front, not made recent again.
    expect(h.prefs.recentFiles).toEqual([paths[3], paths[1], paths[0], paths[2]]);
  });

  it('keeps the document in front when asked, and tells nothing when nothing opened', async () => {
    const front = await h.store.open(await h.write('front.md', '# front'));
    const other = await h.write('other.md', 'other');
    await h.store.openMany([other], { keepActive: true });
    expect(h.store.getActive()).toBe(front);
    h.events.length = 0;
    const { opened, failures } = await h.store.openMany([h.platform.file('x.md'), h.platform.file('y.md')]);
    expect(opened).toEqual([]);
    expect(failures).toHaveLength(2);
    expect(h.events).toEqual([]);
    expect(h.store.getActive()).toBe(front);
  });

  it.each([
    ['two ahead', ['a.md', 'b.md', 'c.md'], 2, ['a.md', 'b.md', 'front.md', 'c.md']],
    ['one of those ahead gone', ['gone.md', 'b.md', 'c.md'], 2, ['b.md', 'front.md', 'c.md']],
    ['none ahead', ['a.md', 'b.md'], 0, ['front.md', 'a.md', 'b.md']],
    ['all ahead', ['a.md', 'b.md'], 2, ['a.md', 'b.md', 'front.md']],
  ])('puts the document in front after those of the first paths: %s', async (_name, names, after, tabs) => {
    const front = await h.store.open(await h.write('front.md', '# front'));
    const paths = await Promise.all(names.map((n) => (n === 'gone.md' ? h.platform.file(n) : h.write(n, n))));
    h.events.length = 0;
    await h.store.openMany(paths, { keepActive: true, frontAfter: after });
    expect(h.store.getAll().map((d) => d.name)).toEqual(tabs);
    expect(h.store.getActive()).toBe(front);
    expect(h.events).toEqual(['changed']);
  });
});

describe('read-only documents', () => {
  it.each([
    [null, false],
    [0, false],
    [52428800, false],
    [52428801, true],
  ])('size %s read-only: %s', (size, expected) => {
    const doc = { size } as DocumentRecord;
    expect(isReadOnly(doc)).toBe(expected);
  });

  it('opens a file of exactly 50 MB editable and one byte more read-only', async () => {
    // Sparse files: real sizes on disk without writing 50 MB; the text head
    // keeps the host's binary test happy.
    const make = async (name: string, size: number) => {
      const path = await h.write(name, '# big\n'.padEnd(8192, 'x'));
      await fs.truncate(path, size);
      return path;
    };
    const exact = await h.store.open(await make('exact.md', 52428800));
    expect(exact.size).toBe(52428800);
    expect(isReadOnly(exact)).toBe(false);
    await h.store.close(exact.id);
    const over = await h.store.open(await make('over.md', 52428801));
    expect(over.size).toBe(52428801);
    expect(isReadOnly(over)).toBe(true);
    // Two 50 MB reads: a busy machine needs more than the default five seconds.
  }, 60_000);
});

describe('document ids', () => {
  it('counts up from doc-1 per store, never reusing a closed id', async () => {
    const first = h.store.newUntitled();
    await h.store.close(first.id);
    const second = h.store.newUntitled();
    const third = await h.store.open(await h.write('a.md', 'a'));
    expect([first.id, second.id, third.id]).toEqual(['doc-1', 'doc-2', 'doc-3']);

    const fresh = createDocumentStore({
      platform: h.platform,
      prefs: freshPrefs(),
      getEditorText: () => null,
      dialogs: { confirmUnsaved: () => 'cancel' },
    });
    expect(fresh.newUntitled().id).toBe('doc-1');
  });
});
