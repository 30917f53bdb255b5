// The platform of a plain browser: files through the browser's file pickers
// and the handles they give, storage in local storage, the page's own print,
// and no PDF export or host events.
import { strings } from '../base/strings';
import type { Encoding, Eol, KeyValueStore, Platform, ReadResult, StatResult } from '../base/types';
import { openableExtensions } from '../editor/language-detection';

/**
 * Phone-sized setting: a phone or tablet by its user agent, or an iPad that
 * presents itself as a desktop Mac but reports touch points.
 */
export function detectMobile(
  nav: Pick<Navigator, 'userAgent' | 'maxTouchPoints'> | undefined = globalThis.navigator,
): boolean {
  if (!nav) return false;
  const ua = nav.userAgent || '';
  if (/Android|iPhone|iPad|iPod|Mobile/i.test(ua)) return true;
  return ua.includes('Macintosh') && (nav.maxTouchPoints ?? 0) > 1;
}

// ---------------------------------------------------------------------------
// Text bytes

/** Turns every CR LF, then every lone CR, into LF. */
export function normalizeEol(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

/** `crlf` only when CR LF breaks outnumber bare LF breaks. */
export function detectEol(text: string): Eol {
  let crlf = 0;
  let lf = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) {
    if (i > 0 && text.charCodeAt(i - 1) === 13) crlf++;
    else lf++;
  }
  return crlf > lf ? 'crlf' : 'lf';
}

/** Decodes file bytes by their byte-order mark; an invalid sequence fails the read. */
export function decodeText(bytes: Uint8Array): { text: string; encoding: Encoding } {
  const strict = (label: string, body: Uint8Array) =>
    new TextDecoder(label, { fatal: true, ignoreBOM: true }).decode(body);
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return { text: strict('utf-8', bytes.subarray(3)), encoding: 'utf-8-bom' };
  }
  if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) {
    return { text: strict('utf-16le', bytes.subarray(2)), encoding: 'utf-16le' };
  }
  if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) {
    return { text: strict('utf-16be', bytes.subarray(2)), encoding: 'utf-16be' };
  }
  return { text: strict('utf-8', bytes), encoding: 'utf-8' };
}

/** Encodes a text in a document's encoding and line-ending style. */
export function encodeText(text: string, encoding: Encoding, eol: Eol): Uint8Array {
  let body = normalizeEol(text);
  if (eol === 'crlf') body = body.replace(/\n/g, '\r\n');
  if (encoding === 'utf-16le' || encoding === 'utf-16be') {
    const out = new Uint8Array(2 + body.length * 2);
    const little = encoding === 'utf-16le';
    out[0] = little ? 0xff : 0xfe;
    out[1] = little ? 0xfe : 0xff;
    for (let i = 0; i < body.length; i++) {
      const unit = body.charCodeAt(i);
      out[2 + 2 * i] = little ? unit & 0xff : unit >> 8;
      out[3 + 2 * i] = little ? unit >> 8 : unit & 0xff;
    }
    return out;
  }
  const utf8 = new TextEncoder().encode(body);
  if (encoding !== 'utf-8-bom') return utf8;
  const out = new Uint8Array(3 + utf8.length);
  out.set([0xef, 0xbb, 0xbf]);
  out.set(utf8, 3);
  return out;
}

// ---------------------------------------------------------------------------
// Storage

/**
 * Local storage holding JSON text. Where the page has none, or it throws
 * (storage disabled, quota), a map in memory serves for the rest of the
 * page's life.
 */
export function createLocalStore(storage: () => Storage | null = defaultStorage): KeyValueStore {
  let memory: Map<string, string> | null = null;
  const fallback = () => (memory ??= new Map());
  const read = (key: string): string | null => {
    if (memory) return memory.get(key) ?? null;
    try {
      const s = storage();
      if (!s) return fallback().get(key) ?? null;
      return s.getItem(key);
    } catch {
      return fallback().get(key) ?? null;
    }
  };
  const write = (key: string, text: string) => {
    if (memory) {
      memory.set(key, text);
      return;
    }
    try {
      const s = storage();
      if (!s) {
        fallback().set(key, text);
        return;
      }
      s.setItem(key, text);
    } catch {
      fallback().set(key, text);
    }
  };
  return {
    async get(key) {
      const text = read(key);
      if (text === null) return null;
      try {
        return JSON.parse(text) as unknown;
      } catch {
        return null;
      }
    },
    async set(key, value) {
      write(key, JSON.stringify(value));
    },
  };
}

function defaultStorage(): Storage | null {
  return typeof localStorage === 'undefined' ? null : localStorage;
}

// ---------------------------------------------------------------------------
// File handles

// The parts of the File System Access API used here; not every browser has them.
interface WritableStream {
  write(data: Uint8Array): Promise<void>;
  close(): Promise<void>;
  abort?(): Promise<void>;
}
interface FileHandle {
  name: string;
  getFile(): Promise<File>;
  createWritable(): Promise<WritableStream>;
  queryPermission?(options: { mode: 'readwrite' }): Promise<PermissionState>;
  requestPermission?(options: { mode: 'readwrite' }): Promise<PermissionState>;
}
interface PickerWindow {
  showOpenFilePicker?(options: unknown): Promise<FileHandle[]>;
  showSaveFilePicker?(options: unknown): Promise<FileHandle>;
}

function isAbort(err: unknown): boolean {
  return typeof err === 'object' && err !== null && (err as { name?: unknown }).name === 'AbortError';
}

async function ensureWritable(handle: FileHandle): Promise<void> {
  if (!handle.queryPermission) return;
  let state = await handle.queryPermission({ mode: 'readwrite' });
  if (state !== 'granted' && handle.requestPermission) state = await handle.requestPermission({ mode: 'readwrite' });
  if (state !== 'granted') throw new Error(strings.app.writeNotGranted);
}

export function createBrowserPlatform(options: { isMobile: boolean; win?: Window }): Platform {
  const win = (options.win ?? globalThis.window) as (Window & PickerWindow) | undefined;
  // In a browser a document's path is its file name; the handle behind it
  // lives only as long as the page.
  const handles = new Map<string, FileHandle>();
  const handleFor = (name: string): FileHandle => {
    const handle = handles.get(name);
    if (!handle) throw new Error(strings.app.unknownFile(name));
    return handle;
  };
  const pickerTypes = () => [
    {
      description: strings.app.textAndCodeFiles,
      accept: { 'text/plain': openableExtensions.map((ext) => `.${ext}`) },
    },
  ];

  return {
    async pickOpen() {
      const picker = win?.showOpenFilePicker;
      if (typeof picker !== 'function') return [];
      let picked: FileHandle[];
      try {
        picked = await picker.call(win, { multiple: false, excludeAcceptAllOption: true, types: pickerTypes() });
      } catch (err) {
        if (isAbort(err)) return [];
        throw err;
      }
      return picked.map((handle) => {
        handles.set(handle.name, handle);
        return handle.name;
      });
    },
    async pickSave(suggestedName) {
      const picker = win?.showSaveFilePicker;
      if (typeof picker !== 'function') return null;
      let handle: FileHandle;
      try {
        handle = await picker.call(win, { suggestedName });
      } catch (err) {
        if (isAbort(err)) return null;
        throw err;
      }
      handles.set(handle.name, handle);
      return handle.name;
    },
    async readDocument(name): Promise<ReadResult> {
      const file = await handleFor(name).getFile();
      const { text, encoding } = decodeText(new Uint8Array(await file.arrayBuffer()));
      return {
        content: normalizeEol(text),
        encoding,
        eol: detectEol(text),
        size: file.size,
        mtimeMs: file.lastModified,
      };
    },
    async writeDocument(name, text, form) {
      const handle = handleFor(name);
      await ensureWritable(handle);
      const stream = await handle.createWritable();
      try {
        await stream.write(encodeText(text, form.encoding, form.eol));
        await stream.close();
      } catch (err) {
        // Abandon the half-written copy; the file keeps its old content.
        await stream.abort?.().catch(() => {});
        throw err;
      }
      const file = await handle.getFile();
      return { mtimeMs: file.lastModified };
    },
    async statDocument(name): Promise<StatResult> {
      const handle = handles.get(name);
      if (!handle) return { exists: false, mtimeMs: null, size: null };
      const file = await handle.getFile();
      return { exists: true, mtimeMs: file.lastModified, size: file.size };
    },
    importDocument: async (path) => path,
    shareDocument: async () => {},
    async printDocument() {
      win?.print();
    },
    async exportPdf() {
      throw new Error(strings.app.pdfNeedsDesktop);
    },
    prefs: createLocalStore(),
    async openExternal(url) {
      if (!/^(https?:\/\/|mailto:)/i.test(url)) throw new Error(strings.app.nonWebUrl(url));
      win?.open(url, '_blank', 'noopener,noreferrer');
    },
    onOpenWithFiles: () => () => {},
    onResume: () => () => {},
    isMobile: options.isMobile,
    canExportPdf: false,
  };
}

export const browserPlatform: Platform = createBrowserPlatform({ isMobile: detectMobile() });
