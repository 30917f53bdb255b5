// The workspace's one road to files, pickers, storage, printing, PDF export and
// files opened from outside. Inside the desktop host everything goes over the
// bridge; in a plain browser the browser variant stands in.
import { exportFilter } from '../base/export-formats';
import { hostBridge, type HostBridge, type Unlisten } from './bridge';
import { browserPlatform, detectMobile } from './browser-platform';
import { channelCarries, readThroughChannel, writeThroughChannel } from './document-channel';
import { writeHostClipboard } from './host-clipboard';
import { documentsFolder, importIntoDocuments, uniquePathIn } from './documents-folder';
import { pickedDisplayName } from './picked-name';
import { createHostFolders } from './host-folders';
import { createDamageReports } from './store-damage';
import { strings } from '../base/strings';
import type {
  EditorConfigFile,
  Encoding,
  Eol,
  ExpectedFile,
  FileChange,
  KeyValueStore,
  Platform,
  ReadResult,
  StatResult,
  WriteResult,
} from '../base/types';
import { openableExtensions } from '../editor/language-detection';
import { isEncoding } from '../base/encodings';

export { detectMobile } from './browser-platform';

/** Phone-sized setting, decided once when the page loads. */
export const isMobile: boolean = detectMobile();

const STORE_FILE = 'prefs.json';

/**
 * Subscribes to a host event. Subscribing takes a round trip, but callers
 * need an unsubscribe function at once: this one may be called at any time,
 * also before the subscription is in place, and then removes it as soon as
 * it is. A failed subscription is ignored.
 */
export function listenHost<T = unknown>(
  event: string,
  handler: (payload: T) => void,
  bridge: HostBridge | null = hostBridge(),
): () => void {
  let cancelled = false;
  let unlisten: Unlisten | null = null;
  const drop = (fn: Unlisten) => {
    try {
      fn();
    } catch {
      // nothing left to remove
    }
  };
  if (bridge) {
    try {
      bridge
        .listen<T>(event, (payload) => {
          if (!cancelled) handler(payload);
        })
        .then(
          (fn) => {
            if (cancelled) drop(fn);
            else unlisten = fn;
          },
          () => {},
        );
    } catch {
      // a bridge that throws at once counts as a failed subscription
    }
  }
  return () => {
    if (cancelled) return;
    cancelled = true;
    if (unlisten) {
      const fn = unlisten;
      unlisten = null;
      drop(fn);
    }
  };
}

/** The filter of the open and save dialogs. */
function textAndCodeFilter() {
  return [{ name: strings.app.textAndCodeFiles, extensions: [...openableExtensions] }];
}

/**
 * The open dialog's filters: every file first (a log or a file without an
 * extension opens as well), text and code files as the second choice.
 */
function openFilters() {
  return [{ name: strings.app.allFiles, extensions: ['*'] }, ...textAndCodeFilter()];
}

function asPathList(result: unknown): string[] {
  if (typeof result === 'string') return [result];
  if (Array.isArray(result)) return result.filter((p): p is string => typeof p === 'string');
  return [];
}

function isPathList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((p) => typeof p === 'string');
}

/**
 * The shell's key-value store in prefs.json. It is opened on the first use;
 * a failed opening is tried again at the next use. Every set is saved to the
 * file at once.
 */
function createHostStore(bridge: () => HostBridge): KeyValueStore {
  let opening: Promise<void> | null = null;
  const damage = createDamageReports();
  const open = (): Promise<void> => {
    if (!opening) {
      opening = bridge()
        .invoke('store.load', { name: STORE_FILE })
        .then(
          (reply) => damage.take(reply),
          (err: unknown) => {
            opening = null;
            throw err;
          },
        );
    }
    return opening;
  };
  return {
    async get(key) {
      await open();
      const value = await bridge().invoke('store.get', { key });
      return value === undefined ? null : value;
    },
    async set(key, value) {
      await open();
      await bridge().invoke('store.set', { key, value });
      damage.take(await bridge().invoke('store.save', {}));
    },
    onDamage: damage.listen,
  };
}

/** The desktop host's platform, over the given bridge. */
export function createHostPlatform(bridgeSource: () => HostBridge | null, mobile: boolean): Platform {
  const bridge = (): HostBridge => {
    const b = bridgeSource();
    if (!b) throw new Error(strings.app.noHost);
    return b;
  };
  const invoke = async <T>(name: string, args?: Record<string, unknown>): Promise<T> => bridge().invoke<T>(name, args);
  // Writes through the channel under way. Its answers and the bridge's may
  // reach the page in either order, so a stat waits for them: it must not
  // see a file the page does not yet know it wrote.
  let writing: Promise<unknown> = Promise.resolve();

  const platform: Platform = {
    async pickOpen() {
      const picked = await invoke<unknown>('dialog.open', {
        filters: openFilters(),
        multiple: false,
        directory: false,
      });
      const paths = asPathList(picked);
      // Any name may be picked: reading the content refuses what is not text.
      const named: Array<{ path: string; name: string }> = [];
      for (const path of paths) named.push({ path, name: (await pickedDisplayName(path)) || path });
      const imported: string[] = [];
      for (const { path, name } of named) imported.push(await platform.importDocument(path, name));
      return imported;
    },
    async pickSave(suggestedName, kind, folder) {
      // Phone-sized: no dialog, a free name in the documents folder.
      if (mobile) return uniquePathIn(bridge(), await documentsFolder(bridge()), suggestedName);
      const filters = kind && kind !== 'text' ? [exportFilter(kind)] : textAndCodeFilter();
      // A bare name leaves the starting folder to the host.
      const defaultPath = folder ? `${folder.replace(/\/+$/, '')}/${suggestedName}` : suggestedName;
      const picked = await invoke<unknown>('dialog.save', { defaultPath, filters });
      return typeof picked === 'string' ? picked : null;
    },
    async readDocument(path, encoding, watch) {
      const channel = bridge().fetchDocument;
      if (channel) return readThroughChannel(channel, path, undefined, encoding, watch);
      const read = await invoke<ReadResult>('read_document', encoding ? { path, encoding } : { path });
      // An encoding the page does not know would be written back as another one.
      if (!isEncoding(read.encoding))
        throw new Error(`the file's encoding (${read.encoding}) is not one Tolvane writes`);
      return read;
    },
    async writeDocument(path: string, text: string, form: { encoding: Encoding; eol: Eol }, expected?: ExpectedFile) {
      const channel = bridge().fetchDocument;
      if (!channel || !channelCarries(text)) {
        const args: Record<string, unknown> = { path, content: text, encoding: form.encoding, eol: form.eol };
        if (expected !== undefined) args.expected = expected;
        return invoke<WriteResult>('write_document', args);
      }
      const written = writeThroughChannel(channel, path, text, form, expected);
      const settled = written.catch(() => {});
      writing = Promise.all([writing, settled]);
      return written;
    },
    async statDocument(path) {
      await writing;
      return invoke<StatResult>('stat_document', { path });
    },
    async editorConfigFiles(path) {
      const list = await invoke<unknown>('editorconfig_files', { path });
      if (!Array.isArray(list)) return [];
      return list.filter(
        (f): f is EditorConfigFile =>
          typeof f === 'object' && f !== null && typeof f.dir === 'string' && typeof f.text === 'string',
      );
    },
    importDocument: async (path, name) => (mobile ? importIntoDocuments(bridge(), path, name) : path),
    shareDocument: async () => {},
    async printDocument() {
      try {
        await invoke('print_webview');
      } catch {
        window.print();
      }
    },
    exportPdf: async (path) => {
      await invoke('export_pdf', { path });
    },
    writeClipboard: (text, flavour) => writeHostClipboard(invoke, text, flavour),
    exportWithPandoc: async ({ path, format, text, folder }) => {
      await invoke('export.pandoc', folder ? { path, format, text, folder } : { path, format, text });
    },
    cancelExport: async () => {
      await invoke('export.cancel');
    },
    prefs: createHostStore(bridge),
    openExternal: async (url) => {
      await invoke('opener.openUrl', { url });
    },
    onOpenWithFiles: (handler) =>
      listenHost<unknown>(
        'ne:open-files',
        (payload) => {
          if (isPathList(payload)) handler(payload);
        },
        bridgeSource(),
      ),
    async takeOpenWithFiles() {
      return asPathList(await invoke<unknown>('take_open_paths'));
    },
    onResume: (handler) => listenHost('ne:resume', () => handler(), bridgeSource()),
    async watchDocuments(paths) {
      await invoke('watch_documents', { paths });
    },
    onFileChanged: (handler) =>
      listenHost<FileChange>(
        'ne:file-changed',
        (change) => {
          if (change && typeof change.path === 'string') handler(change);
        },
        bridgeSource(),
      ),
    async setWindowBackground(color) {
      // Both are attempted; a window painted in one colour and a view in the
      // other is still better than neither.
      await Promise.allSettled([
        invoke('window.setBackgroundColor', { color }),
        invoke('webview.setBackgroundColor', { color }),
      ]);
    },
    async fontFamilies(families) {
      const taken = await invoke<unknown>('fonts.available', { families });
      return Array.isArray(taken) ? taken.filter((f): f is string => typeof f === 'string') : families;
    },
    async showWindow() {
      try {
        await invoke('show_main_window');
      } catch {
        // the window is visible already; bringing it forward is a courtesy
      }
    },
    isMobile: mobile,
    // The Linux host writes PDFs itself, so export is offered wherever the
    // host is there and the screen is not phone-sized.
    canExportPdf: !mobile && bridgeSource() !== null,
    legacyEncodings: true,
    // A phone-sized page keeps its files in the documents folder and starts
    // on the recents screen; only the desktop reopens paths at start.
    keepsSession: !mobile,
    assistiveTechnology: bridgeSource()?.assistive === true,
    folders: mobile ? undefined : createHostFolders(invoke, listenHost, bridgeSource),
  };
  return platform;
}

export const hostPlatform: Platform = createHostPlatform(hostBridge, isMobile);

/** The variant for this page, chosen once: the bridge's presence means the host. */
export const platform: Platform = hostBridge() ? hostPlatform : browserPlatform;

export { browserPlatform };
