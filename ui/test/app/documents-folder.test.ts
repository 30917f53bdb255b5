import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { HostBridge } from '../../src/app/bridge';
import { uniqueName } from '../../src/app/documents-folder';
import { createHostPlatform } from '../../src/app/platform';

describe('uniqueName', () => {
  it.each([
    [['Notes.md', 'notes-2.md'], 'notes.md', 'notes-3.md'],
    [['.env'], '.env', '.env-2'],
    [['a.md'], 'b.md', 'b.md'],
    [['README'], 'readme', 'readme-2'],
    [['archive.tar.gz'], 'archive.tar.gz', 'archive.tar-2.gz'],
    [['x.md', 'X-2.MD', 'x-3.md'], 'x.md', 'x-4.md'],
    [['', 'a'], '', ''],
  ])('%j and %s give %s', (existing, name, expected) => {
    expect(uniqueName(existing, name)).toBe(expected);
  });
});

// The host's file-system facility over a real temporary folder. Its limits
// (the documents folder only) are the host's and tested there; this side
// decides names and the order of the calls.
function folderHost(data: string) {
  const calls: string[] = [];
  const ops: Record<string, (a: Record<string, unknown>) => unknown> = {
    'path.appDataDir': () => data,
    'path.join': (a) => path.join(...(a.paths as string[])),
    'fs.mkdir': (a) => void mkdirSync(a.path as string, { recursive: a.recursive === true }),
    'fs.readDir': (a) => readdirSync(a.path as string).map((name) => ({ name })),
    'fs.exists': (a) => existsSync(a.path as string),
    'fs.copyFile': (a) => {
      if (existsSync(a.toPath as string)) throw `${a.toPath} already exists`;
      copyFileSync(a.fromPath as string, a.toPath as string);
    },
    'fs.readFile': (a) => {
      // Stands in for a content provider: a URI names a file of the fixture.
      const file = path.join(data, 'provider', decodeURIComponent((a.path as string).split('/').pop()!));
      return [...readFileSync(file)];
    },
    'fs.writeFile': (a) => writeFileSync(a.path as string, Buffer.from(a.data as number[])),
  };
  const bridge: HostBridge = {
    invoke: (async (name: string, args?: Record<string, unknown>) => {
      calls.push(name);
      const op = ops[name];
      if (!op) throw `${name} is not allowed`;
      return op(args ?? {});
    }) as HostBridge['invoke'],
    listen: async () => () => {},
  };
  return { bridge, calls };
}

describe('phone-sized host', () => {
  let data: string;
  beforeEach(() => {
    data = mkdtempSync(path.join(tmpdir(), 'tolvane-docs-'));
  });
  afterEach(() => rmSync(data, { recursive: true, force: true }));

  it('copies an opened file into the documents folder under a free name', async () => {
    const docs = path.join(data, 'documents');
    mkdirSync(docs);
    writeFileSync(path.join(docs, 'Notes.md'), 'old');
    writeFileSync(path.join(docs, 'notes-2.md'), 'older');
    writeFileSync(path.join(data, 'notes.md'), '# picked');
    const host = folderHost(data);
    const platform = createHostPlatform(() => host.bridge, true);

    const copy = await platform.importDocument(path.join(data, 'notes.md'), 'notes.md');
    expect(copy).toBe(path.join(docs, 'notes-3.md'));
    expect(readFileSync(copy, 'utf8')).toBe('# picked');
    expect(readFileSync(path.join(docs, 'Notes.md'), 'utf8')).toBe('old');
  });

  it('makes the folder on first use, and reads a content URI through the host', async () => {
    mkdirSync(path.join(data, 'provider'));
    writeFileSync(path.join(data, 'provider', 'doc one.md'), 'from a provider');
    const platform = createHostPlatform(() => folderHost(data).bridge, true);
    const copy = await platform.importDocument('content://provider/doc%20one.md');
    expect(copy).toBe(path.join(data, 'documents', 'doc one.md'));
    expect(readFileSync(copy, 'utf8')).toBe('from a provider');
  });

  it('saves without a dialog, to a free name in the documents folder', async () => {
    mkdirSync(path.join(data, 'documents'));
    writeFileSync(path.join(data, 'documents', 'untitled.md'), '');
    const host = folderHost(data);
    const platform = createHostPlatform(() => host.bridge, true);
    expect(await platform.pickSave('untitled.md')).toBe(path.join(data, 'documents', 'untitled-2.md'));
    expect(host.calls).not.toContain('dialog.save');
  });

  it('fails the import with the host text when the copy fails', async () => {
    const platform = createHostPlatform(() => folderHost(data).bridge, true);
    await expect(platform.importDocument(path.join(data, 'missing.md'))).rejects.toThrow(/ENOENT/);
  });
});
