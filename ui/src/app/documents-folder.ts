// Phone-sized hosts edit copies: every opened file is copied into the
// application's documents folder under a free name, and a new file is saved
// there without a dialog. The host's file-system facility answers only for
// paths inside that folder (and for the files the user handed over).
import type { HostBridge } from './bridge';
import { pickedDisplayName } from './picked-name';

/**
 * `name`, or the first free "stem-n.ext" (n = 2, 3, ...) when another entry
 * already has it; names compare without regard to case. A leading dot starts
 * no extension (".env" becomes ".env-2").
 */
export function uniqueName(existing: Iterable<string>, name: string): string {
  const taken = new Set<string>();
  for (const entry of existing) taken.add(entry.toLowerCase());
  if (name === '' || !taken.has(name.toLowerCase())) return name;
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '';
  for (let n = 2; ; n++) {
    const candidate = `${stem}-${n}${extension}`;
    if (!taken.has(candidate.toLowerCase())) return candidate;
  }
}

interface DirEntry {
  name: string;
}

/**
 * A path in `folder` for `name` at which nothing exists yet. The listing can
 * miss what another writer adds meanwhile, so each candidate is checked.
 */
export async function uniquePathIn(bridge: HostBridge, folder: string, name: string): Promise<string> {
  // An empty name would name the folder itself, which always exists.
  const wanted = name === '' ? 'untitled' : name;
  const entries = await bridge.invoke<DirEntry[]>('fs.readDir', { path: folder });
  const names = entries.map((e) => e.name);
  for (;;) {
    const candidate = uniqueName(names, wanted);
    const path = await bridge.invoke<string>('path.join', { paths: [folder, candidate] });
    if (!(await bridge.invoke<boolean>('fs.exists', { path }))) return path;
    names.push(candidate);
  }
}

/** The documents folder inside the application data folder, made if needed. */
export async function documentsFolder(bridge: HostBridge): Promise<string> {
  const data = await bridge.invoke<string>('path.appDataDir');
  const folder = await bridge.invoke<string>('path.join', { paths: [data, 'documents'] });
  await bridge.invoke('fs.mkdir', { path: folder, recursive: true });
  return folder;
}

/** Copies a picked or handed-over file into the documents folder; answers the copy's path. */
export async function importIntoDocuments(bridge: HostBridge, path: string, name?: string): Promise<string> {
  const targetName = name || (await pickedDisplayName(path)) || 'untitled';
  const target = await uniquePathIn(bridge, await documentsFolder(bridge), targetName);
  if (path.startsWith('content://')) {
    // A content URI has no file to copy; its bytes come through the host.
    const data = await bridge.invoke<number[]>('fs.readFile', { path });
    await bridge.invoke('fs.writeFile', { path: target, data });
  } else {
    await bridge.invoke('fs.copyFile', { fromPath: path, toPath: target });
  }
  return target;
}
