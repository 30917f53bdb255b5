// The host's folder operations: listings and walks run on its workers, the
// open folders of the tree are followed by its file monitors, and removal
// goes to the desktop's trash.
import type { HostBridge } from './bridge';
import type { FolderAccess, FolderEntry, FolderFiles, FolderSearchFile, FolderSearchTotals } from '../base/types';
import { strings } from '../base/strings';

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
type Listen = (event: string, handler: (payload: unknown) => void, bridge: HostBridge | null) => () => void;

function asEntries(value: unknown): FolderEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (e): e is FolderEntry =>
      typeof e === 'object' && e !== null && typeof e.name === 'string' && typeof e.folder === 'boolean',
  );
}

export function createHostFolders(invoke: Invoke, listen: Listen, bridge: () => HostBridge | null): FolderAccess {
  return {
    async isFolder(path) {
      const answer = await invoke<{ folder?: unknown }>('folder.stat', { path });
      return answer?.folder === true;
    },
    async pickFolder() {
      const picked = await invoke<unknown>('dialog.open', { title: strings.folders.openFolderTitle, directory: true });
      if (typeof picked === 'string') return picked;
      return Array.isArray(picked) && typeof picked[0] === 'string' ? picked[0] : null;
    },
    list: async (root, dir) => asEntries(await invoke<unknown>('folder.list', { root, dir })),
    async files(root) {
      const answer = await invoke<Partial<FolderFiles>>('folder.files', { root });
      const files = Array.isArray(answer?.files) ? answer.files.filter((f): f is string => typeof f === 'string') : [];
      return { files, truncated: answer?.truncated === true };
    },
    watch: async (path) => {
      await invoke('folder.watch', { path });
    },
    unwatch: async (path) => {
      await invoke('folder.unwatch', { path });
    },
    unwatchAll: async () => {
      await invoke('folder.unwatchAll');
    },
    onChanged: (handler) =>
      listen(
        'ne:folder-changed',
        (payload) => {
          if (typeof payload === 'string') handler(payload);
        },
        bridge(),
      ),
    createFile: async (path) => {
      await invoke('folder.createFile', { path });
    },
    createFolder: async (path) => {
      await invoke('folder.createFolder', { path });
    },
    rename: async (from, to) => {
      await invoke('folder.rename', { from, to });
    },
    trash: async (path) => {
      await invoke('folder.trash', { path });
    },
    reveal: async (path) => {
      await invoke('opener.revealItemInDir', { path });
    },
    search: (id, root, query, skip) => invoke<FolderSearchTotals>('folder.search', { id, root, ...query, skip }),
    stopSearch: async (id) => {
      await invoke('folder.searchStop', { id });
    },
    onSearchResults: (handler) =>
      listen(
        'ne:folder-search',
        (payload) => {
          const p = payload as { id?: unknown; files?: unknown } | null;
          if (p && typeof p.id === 'string' && Array.isArray(p.files)) handler(p.id, p.files as FolderSearchFile[]);
        },
        bridge(),
      ),
  };
}
