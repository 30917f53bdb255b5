import { afterEach, describe, expect, it } from 'vitest';
import {
  createBrowserPlatform,
  createLocalStore,
  decodeText,
  detectEol,
  encodeText,
  normalizeEol,
} from '../../src/app/browser-platform';
import type { Encoding, Eol } from '../../src/base/types';
import { openableExtensions } from '../../src/editor/language-detection';

describe('browser text bytes', () => {
  const bytes = (...b: number[]) => new Uint8Array(b);

  it.each<[string, Uint8Array, string, Encoding]>([
    ['UTF-8 with a byte-order mark', bytes(0xef, 0xbb, 0xbf, 0x61), 'a', 'utf-8-bom'],
    ['UTF-16 LE', bytes(0xff, 0xfe, 0x61, 0x00, 0xe9, 0x00), 'aé', 'utf-16le'],
    ['UTF-16 BE', bytes(0xfe, 0xff, 0x00, 0x61, 0x00, 0xe9), 'aé', 'utf-16be'],
    ['plain UTF-8', bytes(0x63, 0x61, 0x66, 0xc3, 0xa9), 'café', 'utf-8'],
    ['empty', bytes(), '', 'utf-8'],
  ])('decodes %s', (_label, input, text, encoding) => {
    expect(decodeText(input)).toEqual({ text, encoding });
  });

  it.each([
    ['UTF-16 LE with an odd byte count', bytes(0xff, 0xfe, 0x61, 0x00, 0x62)],
    ['invalid UTF-8', bytes(0x61, 0xc3, 0x28)],
  ])('refuses %s', (_label, input) => {
    expect(() => decodeText(input)).toThrow();
  });

  it.each<[string, Eol]>([
    ['a\r\nb\r\nc\nd', 'crlf'],
    ['a\r\nb\nc', 'lf'],
    ['no breaks', 'lf'],
    ['\r\n', 'crlf'],
    ['lone\rcarriage\rreturns', 'lf'],
  ])('line endings of %j are %s', (text, eol) => {
    expect(detectEol(text)).toBe(eol);
  });

  it('normalises every break to a line feed', () => {
    expect(normalizeEol('a\r\nb\rc\nd\r\r\n')).toBe('a\nb\nc\nd\n\n');
  });

  it.each<[Encoding, Eol, number[]]>([
    ['utf-8', 'lf', [0x61, 0x0a, 0xc3, 0xa9]],
    ['utf-8', 'crlf', [0x61, 0x0d, 0x0a, 0xc3, 0xa9]],
    ['utf-8-bom', 'lf', [0xef, 0xbb, 0xbf, 0x61, 0x0a, 0xc3, 0xa9]],
    ['utf-16le', 'crlf', [0xff, 0xfe, 0x61, 0, 0x0d, 0, 0x0a, 0, 0xe9, 0]],
    ['utf-16be', 'lf', [0xfe, 0xff, 0, 0x61, 0, 0x0a, 0, 0xe9]],
  ])('encodes as %s with %s', (encoding, eol, expected) => {
    expect([...encodeText('a\r\né', encoding, eol)]).toEqual(expected);
  });

  it('reads back what it writes, whatever the form', () => {
    const text = 'line one\nzweite Zeile ü\n\u{1F600} end';
    for (const encoding of ['utf-8', 'utf-8-bom', 'utf-16le', 'utf-16be'] as const) {
      for (const eol of ['lf', 'crlf'] as const) {
        const decoded = decodeText(encodeText(text, encoding, eol));
        expect(decoded.encoding).toBe(encoding);
        expect(detectEol(decoded.text)).toBe(eol);
        expect(normalizeEol(decoded.text)).toBe(text);
      }
    }
  });
});

describe('browser storage', () => {
  afterEach(() => localStorage.clear());

  it('keeps JSON text in local storage; absent and unparsable entries read as null', async () => {
    const store = createLocalStore();
    await store.set('prefs', { theme: 'ink' });
    expect(localStorage.getItem('prefs')).toBe('{"theme":"ink"}');
    expect(await store.get('prefs')).toEqual({ theme: 'ink' });
    localStorage.setItem('broken', '{');
    expect(await store.get('broken')).toBeNull();
    expect(await store.get('absent')).toBeNull();
  });

  it('falls back to memory when storage throws', async () => {
    const throwing = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    } as unknown as Storage;
    const store = createLocalStore(() => throwing);
    await store.set('snap:0', { id: 'doc-1' });
    expect(await store.get('snap:0')).toEqual({ id: 'doc-1' });
    const none = createLocalStore(() => null);
    await none.set('k', [1]);
    expect(await none.get('k')).toEqual([1]);
  });
});

describe('browserPlatform', () => {
  /** A file handle over bytes in memory, standing in for the browser's. */
  function memoryHandle(name: string, content: Uint8Array, permission: PermissionState = 'granted') {
    let data = content;
    let modified = 1000;
    return {
      name,
      written: () => data,
      getFile: async () => new File([data as BlobPart], name, { lastModified: modified }),
      createWritable: async () => {
        const parts: Uint8Array[] = [];
        return {
          write: async (chunk: Uint8Array) => void parts.push(chunk),
          close: async () => {
            data = parts[0] ?? new Uint8Array();
            modified += 1000;
          },
        };
      },
      queryPermission: async () => permission,
      requestPermission: async () => permission,
    };
  }

  function browserWith(win: Record<string, unknown>) {
    return createBrowserPlatform({ isMobile: false, win: win as unknown as Window });
  }

  it('without a picker, or after a cancelled pick, gives nothing', async () => {
    expect(await browserWith({}).pickOpen()).toEqual([]);
    expect(await browserWith({}).pickSave('a.md')).toBeNull();
    const abort = Object.assign(new Error('The user aborted a request.'), { name: 'AbortError' });
    const cancelling = browserWith({
      showOpenFilePicker: async () => {
        throw abort;
      },
      showSaveFilePicker: async () => {
        throw abort;
      },
    });
    expect(await cancelling.pickOpen()).toEqual([]);
    expect(await cancelling.pickSave('a.md')).toBeNull();
  });

  it('reads and writes a picked file by its name, keeping its encoding and line endings', async () => {
    const handle = memoryHandle('notes.md', new Uint8Array([0xff, 0xfe, 0x61, 0, 0x0d, 0, 0x0a, 0, 0x62, 0]));
    let pickerOptions: unknown;
    const platform = browserWith({
      showOpenFilePicker: async (options: unknown) => {
        pickerOptions = options;
        return [handle];
      },
    });
    expect(await platform.pickOpen()).toEqual(['notes.md']);
    expect(pickerOptions).toMatchObject({
      multiple: false,
      excludeAcceptAllOption: true,
      types: [{ description: 'Text and code files', accept: { 'text/plain': openableExtensions.map((e) => `.${e}`) } }],
    });
    expect(await platform.readDocument('notes.md')).toEqual({
      content: 'a\nb',
      encoding: 'utf-16le',
      eol: 'crlf',
      size: 10,
      mtimeMs: 1000,
    });
    expect(await platform.writeDocument('notes.md', 'a\nc', { encoding: 'utf-16le', eol: 'crlf' })).toEqual({
      mtimeMs: 2000,
    });
    expect([...handle.written()]).toEqual([0xff, 0xfe, 0x61, 0, 0x0d, 0, 0x0a, 0, 0x63, 0]);
    expect(await platform.statDocument('notes.md')).toEqual({ exists: true, mtimeMs: 2000, size: 10 });
  });

  it('names the file that has no handle, and refuses a write without permission', async () => {
    const denied = memoryHandle('locked.md', new Uint8Array([0x61]), 'denied');
    const platform = browserWith({ showSaveFilePicker: async () => denied });
    const unknown = 'unknown file "gone.md": pick it again, handles do not survive a reload';
    await expect(platform.readDocument('gone.md')).rejects.toThrow(unknown);
    await expect(platform.writeDocument('gone.md', 'x', { encoding: 'utf-8', eol: 'lf' })).rejects.toThrow(unknown);
    expect(await platform.statDocument('gone.md')).toEqual({ exists: false, mtimeMs: null, size: null });
    expect(await platform.pickSave('locked.md')).toBe('locked.md');
    await expect(platform.writeDocument('locked.md', 'x', { encoding: 'utf-8', eol: 'lf' })).rejects.toThrow(
      'write permission was not granted',
    );
    expect([...denied.written()]).toEqual([0x61]);
  });

  it('opens only web and mail links, and has no PDF export', async () => {
    const opened: unknown[][] = [];
    const platform = browserWith({ open: (...args: unknown[]) => opened.push(args) });
    await platform.openExternal('HTTPS://example.org/a');
    await platform.openExternal('mailto:me@example.org');
    await expect(platform.openExternal('file:///etc/passwd')).rejects.toThrow(
      'refusing to open non-web URL: file:///etc/passwd',
    );
    await expect(platform.openExternal('javascript:alert(1)')).rejects.toThrow('refusing to open non-web URL');
    expect(opened).toEqual([
      ['HTTPS://example.org/a', '_blank', 'noopener,noreferrer'],
      ['mailto:me@example.org', '_blank', 'noopener,noreferrer'],
    ]);
    await expect(platform.exportPdf('/tmp/a.pdf')).rejects.toThrow('PDF export needs the desktop app');
    expect(platform.canExportPdf).toBe(false);
    expect(platform.keepsSession).toBeFalsy();
    expect(platform.takeOpenWithFiles).toBeUndefined();
    expect(platform.showWindow).toBeUndefined();
  });
});
