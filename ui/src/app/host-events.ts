// What the host sends the page: its menu's commands, and the close and quit
// requests with the exit hand-shake. Files dropped on the window arrive
// through drop-target.ts.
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
