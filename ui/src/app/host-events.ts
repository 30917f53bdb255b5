// What the host sends the page: its menu's commands, the close and quit
// requests with the exit hand-shake, and files dropped on the window (or on
// the page, in a browser).
import type { HostBridge } from './bridge';

export interface HostEventTargets {
  bridge: HostBridge | null;
  isMobile: boolean;
  requestQuit(): unknown;
  runCommand(id: string): Promise<void>;
}

/**
 * The menu, the close request and the exit hand-shake. A phone-sized host has
 * no quit flow, so nothing is subscribed there.
 */
export async function subscribeHostEvents(t: HostEventTargets): Promise<void> {
  const { bridge } = t;
  if (!bridge || t.isMobile) return;
  const quit = () => {
    try {
      Promise.resolve(t.requestQuit()).catch(() => {});
    } catch {
      // the quit flow reports its own failures
    }
  };
  const run = (id: string) => {
    t.runCommand(id).catch(() => {});
  };
  const events: Array<[string, (payload: unknown) => void]> = [
    ['ne:exit-requested', quit],
    ['ne:menu-quit', quit],
    ['ne:close-tab', () => run('file.close')],
    [
      'ne:menu',
      (payload) => {
        if (typeof payload === 'string') run(payload);
      },
    ],
    // The host never closes the window itself: it forwards the close button here.
    ['window:close-requested', quit],
  ];
  for (const [event, handler] of events) {
    try {
      await bridge.listen(event, handler);
    } catch {
      // an event we cannot hear is one the user cannot send
    }
  }
}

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
