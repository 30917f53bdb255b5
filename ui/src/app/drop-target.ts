// Files dropped on the window: the host reads them itself and sends their
// paths; in a browser the page takes the drop and opens the file names.
import type { HostBridge } from './bridge';

export interface DropTargets {
  root: HTMLElement;
  bridge: HostBridge | null;
  isMobile: boolean;
  /** Paths dropped on the host's window. */
  importAndOpen(paths: string[]): unknown;
  /** File names dropped on the page in a browser. */
  openPaths(paths: string[]): unknown;
}

export function installDropTarget(t: DropTargets): void {
  if (t.bridge) {
    if (t.isMobile) return;
    // The host reads the dropped files itself and sends their paths; the
    // page's own drop event fires as well and is left alone.
    t.bridge
      .listen<unknown>('window:drop', (payload) => {
        if (Array.isArray(payload)) {
          const paths = payload.filter((p): p is string => typeof p === 'string');
          if (paths.length > 0) Promise.resolve(t.importAndOpen(paths)).catch(() => {});
        }
      })
      .catch(() => {});
    return;
  }
  t.root.addEventListener('dragover', (event) => event.preventDefault());
  t.root.addEventListener('drop', (event) => {
    event.preventDefault();
    const names = Array.from(event.dataTransfer?.files ?? [], (file) => file.name);
    if (names.length > 0) Promise.resolve(t.openPaths(names)).catch(() => {});
  });
}
