/// <reference types="node" />
// The tests' stand-in for the desktop host: a Platform over real files in a
// temporary folder, so that the workspace code under test reads, writes and
// stats actual files. It mirrors the host where the workspace depends on it:
// text arrives with line feeds only, the size and modification time come
// from the file with its device and inode, a write replaces the file through
// a temporary file and refuses to write over a file it was not expected to
// find, and failures reject with plain text ("file error: ..."), not Error
// objects.
// Reading understands UTF-8 with or without a byte-order mark only; writing
// produces the four encodings and both line-ending styles.
//
// The dialogs are scripted: a test queues the answers of the open and save
// pickers, and every question they were asked is recorded.

import { promises as fs } from 'node:fs';
import * as os from 'node:os';
import * as nodePath from 'node:path';
import { CHANGED_ON_DISK } from '../../src/base/file-identity';
import type {
  Encoding,
  Eol,
  ExpectedFile,
  KeyValueStore,
  Platform,
  ReadResult,
  StatResult,
  WriteResult,
} from '../../src/base/types';

const BINARY_WINDOW = 8192;
const MAX_BYTES = 104857600;

export interface WriteCall {
  path: string;
  text: string;
  encoding: Encoding;
  eol: Eol;
}

export interface FsPlatform extends Platform {
  /** The temporary folder that holds the test's files; removed by `dispose`. */
  dir: string;
  /** An absolute path inside `dir`. */
  file(name: string): string;
  /** Answers of the next `pickOpen` calls, in order; an empty queue means cancelled. */
  openAnswers: Array<string[] | Error>;
  /** Answers of the next `pickSave` calls, in order; an empty queue means cancelled. */
  saveAnswers: Array<string | null>;
  /** Suggested names that `pickSave` was asked with. */
  saveSuggestions: string[];
  reads: string[];
  writes: WriteCall[];
  shares: string[];
  /** Holds reads or writes, from now on, until the returned function is called. */
  hold(kind: 'read' | 'write'): () => void;
  /** Resolves once no write is under way (a write started meanwhile is waited for too). */
  idle(): Promise<void>;
  dispose(): Promise<void>;
}

function hostError(err: unknown): string {
  return `file error: ${err instanceof Error ? err.message : String(err)}`;
}

function mtimeOf(stat: { mtimeMs: number }): number {
  return Math.trunc(stat.mtimeMs);
}

function encode(text: string, encoding: Encoding): Buffer {
  switch (encoding) {
    case 'utf-8':
      return Buffer.from(text, 'utf8');
    case 'utf-8-bom':
      return Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text, 'utf8')]);
    case 'utf-16le':
      return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
    case 'utf-16be':
      return Buffer.concat([Buffer.from([0xfe, 0xff]), Buffer.from(text, 'utf16le').swap16()]);
    default:
      // The legacy forms are the host's to convert; the real host's tests cover them.
      throw new Error(`this fixture writes the UTF forms only, not ${encoding}`);
  }
}

function fileKeyValueStore(file: string): KeyValueStore {
  const load = async (): Promise<Record<string, unknown>> => {
    try {
      return JSON.parse(await fs.readFile(file, 'utf8'));
    } catch {
      return {};
    }
  };
  // One operation at a time, in call order, as the host's store answers:
  // two overlapping read-modify-writes would otherwise lose one of them.
  let queue: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(op: () => Promise<T>): Promise<T> => {
    const next = queue.then(op, op);
    queue = next.catch(() => {});
    return next;
  };
  return {
    get: (key) =>
      inTurn(async () => {
        const all = await load();
        return key in all ? all[key] : null;
      }),
    set: (key, value) =>
      inTurn(async () => {
        const all = await load();
        all[key] = value;
        await fs.writeFile(file, JSON.stringify(all));
      }),
  };
}

export async function createFsPlatform(opts: { isMobile?: boolean } = {}): Promise<FsPlatform> {
  const dir = await fs.mkdtemp(nodePath.join(os.tmpdir(), 'tolvane-docs-'));
  const gates: { read: Promise<void> | null; write: Promise<void> | null } = { read: null, write: null };

  const writing = new Set<Promise<unknown>>();

  async function write(
    path: string,
    text: string,
    { encoding, eol }: { encoding: Encoding; eol: Eol },
    expected?: ExpectedFile,
  ): Promise<WriteResult> {
    platform.writes.push({ path, text, encoding, eol });
    if (gates.write) await gates.write;
    // As the host does: nothing is written over a file the page has not seen.
    if (expected !== undefined) {
      let blocked = false;
      const now = await fs.stat(path).catch((err: NodeJS.ErrnoException) => {
        // A folder on the way is a file now: the write itself fails with that.
        blocked = err.code === 'ENOTDIR';
        return null;
      });
      const same =
        blocked || expected === 'absent'
          ? now === null
          : now !== null &&
            now.dev === expected.dev &&
            now.ino === expected.ino &&
            now.size === expected.size &&
            mtimeOf(now) === expected.mtimeMs;
      if (!same) throw CHANGED_ON_DISK;
    }
    const lines = text.replace(/\r\n?/g, '\n');
    const bytes = encode(eol === 'crlf' ? lines.replace(/\n/g, '\r\n') : lines, encoding);
    const temp = nodePath.join(nodePath.dirname(path), `.${nodePath.basename(path)}.tmp-${process.pid}`);
    try {
      await fs.writeFile(temp, bytes);
      await fs.rename(temp, path);
      const now = await fs.stat(path);
      return { mtimeMs: mtimeOf(now), dev: now.dev, ino: now.ino, size: now.size };
    } catch (err) {
      await fs.rm(temp, { force: true });
      throw hostError(err);
    }
  }

  const platform: FsPlatform = {
    dir,
    file: (name) => nodePath.join(dir, name),
    openAnswers: [],
    saveAnswers: [],
    saveSuggestions: [],
    reads: [],
    writes: [],
    shares: [],

    hold(kind) {
      let release!: () => void;
      gates[kind] = new Promise((resolve) => (release = resolve));
      return () => {
        gates[kind] = null;
        release();
      };
    },

    async pickOpen() {
      const answer = platform.openAnswers.shift();
      if (answer instanceof Error) throw answer;
      return answer ?? [];
    },

    async pickSave(suggestedName) {
      platform.saveSuggestions.push(suggestedName);
      return platform.saveAnswers.length > 0 ? platform.saveAnswers.shift()! : null;
    },

    async readDocument(path): Promise<ReadResult> {
      platform.reads.push(path);
      if (gates.read) await gates.read;
      let bytes: Buffer;
      let stat;
      try {
        stat = await fs.stat(path);
        if (stat.size > MAX_BYTES) throw 'document is over the 100 MB limit';
        bytes = await fs.readFile(path);
      } catch (err) {
        throw typeof err === 'string' ? err : hostError(err);
      }
      let encoding: Encoding = 'utf-8';
      let body = bytes;
      if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
        encoding = 'utf-8-bom';
        body = bytes.subarray(3);
      }
      if (body.subarray(0, BINARY_WINDOW).includes(0)) {
        throw 'file contains NUL bytes, refusing to open it as text';
      }
      const raw = body.toString('utf8');
      const eol: Eol = raw.includes('\r\n') ? 'crlf' : 'lf';
      return {
        content: raw.replace(/\r\n?/g, '\n'),
        encoding,
        eol,
        size: bytes.length,
        mtimeMs: mtimeOf(stat),
        dev: stat.dev,
        ino: stat.ino,
      };
    },

    writeDocument(path, text, options, expected): Promise<WriteResult> {
      const done = write(path, text, options, expected);
      writing.add(done);
      void done.catch(() => {}).finally(() => writing.delete(done));
      return done;
    },

    async idle() {
      while (writing.size > 0) await Promise.allSettled([...writing]);
    },

    async statDocument(path): Promise<StatResult> {
      try {
        const stat = await fs.stat(path);
        return { exists: true, mtimeMs: mtimeOf(stat), size: stat.size, dev: stat.dev, ino: stat.ino };
      } catch (err) {
        if ((err as NodeJS.ErrnoException).code === 'ENOENT')
          return { exists: false, mtimeMs: null, size: null, dev: null, ino: null };
        throw hostError(err);
      }
    },

    async importDocument(path) {
      return path;
    },
    async shareDocument(path) {
      platform.shares.push(path);
    },
    async printDocument() {},
    async exportPdf() {
      throw 'PDF export is not available here';
    },
    prefs: fileKeyValueStore(nodePath.join(dir, 'prefs.json')),
    async openExternal() {},
    onOpenWithFiles: () => () => {},
    onResume: () => () => {},
    isMobile: opts.isMobile ?? false,
    canExportPdf: false,

    async dispose() {
      // A write the test left running may still add a file while the folder
      // is removed (ENOTEMPTY on a loaded machine); retry rather than fail.
      await fs.rm(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
    },
  };
  return platform;
}
