// The host watches exactly the files of the open documents: told again
// whenever that set changes, and its reports of another program's change
// handed to the disk-change flow.
import type { DocumentRecord, Platform } from '../base/types';

export interface FileWatchOptions {
  platform: Pick<Platform, 'watchDocuments' | 'onFileChanged'>;
  documents(): readonly DocumentRecord[];
  fileChanged(path: string): Promise<void>;
}

/** Starts listening; the result tells the host the open files again after a change of the store. */
export function watchOpenFiles(options: FileWatchOptions): () => void {
  const { platform } = options;
  try {
    platform.onFileChanged?.((change) => {
      options.fileChanged(change.path).catch(() => {});
    });
  } catch {
    // the files are still looked at when the window comes back
  }
  let told = '';
  return () => {
    if (!platform.watchDocuments) return;
    // A file still opening is watched once it is in.
    const paths = [...new Set(options.documents().flatMap((d) => (d.path === null || d.opening ? [] : [d.path])))];
    const key = JSON.stringify(paths);
    if (key === told) return;
    told = key;
    platform.watchDocuments(paths).catch(() => {
      told = '';
    });
  };
}
