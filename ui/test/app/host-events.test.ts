import { afterEach, describe, expect, it } from 'vitest';
import { installDropTarget, subscribeHostEvents } from '../../src/app/host-events';
import { listenHost } from '../../src/app/platform';
import type { HostBridge, Unlisten } from '../../src/app/bridge';

/**
 * An event bridge in memory, like the host's: listen() registers the handler
 * and answers with its unlisten function once the host acknowledges, which
 * here happens when the test says so (or at once).
 */
class EventBridge implements HostBridge {
  readonly handlers = new Map<string, Set<(payload: unknown) => void>>();
  private pending: Array<() => void> = [];
  acknowledgeAtOnce = true;
  failing = new Set<string>();
  readonly order: string[] = [];

  invoke<T>(): Promise<T> {
    return Promise.reject('no commands here');
  }

  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    this.order.push(event);
    if (this.failing.has(event)) return Promise.reject(`cannot listen to ${event}`);
    return new Promise((resolve) => {
      const complete = () => {
        const set = this.handlers.get(event) ?? new Set();
        this.handlers.set(event, set);
        const h = handler as (payload: unknown) => void;
        set.add(h);
        resolve(() => void set.delete(h));
      };
      if (this.acknowledgeAtOnce) complete();
      else this.pending.push(complete);
    });
  }

  acknowledge(): void {
    for (const complete of this.pending.splice(0)) complete();
  }

  emit(event: string, payload: unknown = null): void {
    for (const h of [...(this.handlers.get(event) ?? [])]) h(payload);
  }

  count(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('listenHost', () => {
  it('passes payloads while subscribed and removes the subscription when asked', async () => {
    const bridge = new EventBridge();
    const seen: unknown[] = [];
    const unlisten = listenHost('ne:open-files', (p) => seen.push(p), bridge);
    await settle();
    bridge.emit('ne:open-files', ['/a.md']);
    unlisten();
    bridge.emit('ne:open-files', ['/b.md']);
    expect(seen).toEqual([['/a.md']]);
    expect(bridge.count('ne:open-files')).toBe(0);
    expect(() => unlisten()).not.toThrow();
  });

  it('leaves nothing behind when unsubscribed before the host acknowledged', async () => {
    const bridge = new EventBridge();
    bridge.acknowledgeAtOnce = false;
    const seen: unknown[] = [];
    const unlisten = listenHost('ne:resume', (p) => seen.push(p), bridge);
    unlisten();
    bridge.acknowledge();
    await settle();
    expect(bridge.count('ne:resume')).toBe(0);
    bridge.emit('ne:resume');
    expect(seen).toEqual([]);
  });

  it('ignores a failed subscription, and does nothing without a bridge', async () => {
    const bridge = new EventBridge();
    bridge.failing.add('ne:resume');
    const unlisten = listenHost('ne:resume', () => {}, bridge);
    await settle();
    expect(() => unlisten()).not.toThrow();
    expect(() => listenHost('ne:resume', () => {}, null)()).not.toThrow();
  });
});

describe('subscribeHostEvents', () => {
  function targets(bridge: EventBridge | null, isMobile = false) {
    const ran: string[] = [];
    return {
      ran,
      targets: {
        bridge,
        isMobile,
        requestQuit: () => ran.push('quit'),
        runCommand: async (id: string) => void ran.push(id),
      },
    };
  }

  it('routes the menu, the close-tab item, the exit hand-shake and the close button', async () => {
    const bridge = new EventBridge();
    const { ran, targets: t } = targets(bridge);
    await subscribeHostEvents(t);
    expect(bridge.order).toEqual([
      'ne:exit-requested',
      'ne:menu-quit',
      'ne:close-tab',
      'ne:menu',
      'window:close-requested',
    ]);
    bridge.emit('ne:menu', 'view.wrap');
    bridge.emit('ne:menu', 42);
    bridge.emit('ne:close-tab');
    bridge.emit('ne:menu-quit');
    bridge.emit('ne:exit-requested');
    bridge.emit('window:close-requested');
    expect(ran).toEqual(['view.wrap', 'file.close', 'quit', 'quit', 'quit']);
  });

  it('goes on past a subscription that fails', async () => {
    const bridge = new EventBridge();
    bridge.failing.add('ne:menu-quit');
    const { ran, targets: t } = targets(bridge);
    await subscribeHostEvents(t);
    bridge.emit('window:close-requested');
    bridge.emit('ne:menu', 'file.save');
    expect(ran).toEqual(['quit', 'file.save']);
  });

  it('subscribes to nothing on a phone-sized host', async () => {
    const bridge = new EventBridge();
    await subscribeHostEvents(targets(bridge, true).targets);
    expect(bridge.order).toEqual([]);
  });
});

describe('installDropTarget', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  function dropEvent(names: string[]): Event {
    const event = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', { value: { files: names.map((name) => new File(['x'], name)) } });
    return event;
  }

  function setup(bridge: EventBridge | null, isMobile = false) {
    const root = document.createElement('div');
    document.body.appendChild(root);
    const imported: string[][] = [];
    const opened: string[][] = [];
    installDropTarget({
      root,
      bridge,
      isMobile,
      importAndOpen: (paths) => imported.push(paths),
      openPaths: (paths) => opened.push(paths),
    });
    return { root, imported, opened };
  }

  it('opens the paths the host reports and leaves the page drop alone', async () => {
    const bridge = new EventBridge();
    const { root, imported, opened } = setup(bridge);
    await settle();
    bridge.emit('window:drop', ['/home/me/a.md', 7, '/home/me/b.py']);
    bridge.emit('window:drop', []);
    const drop = dropEvent(['a.md']);
    root.dispatchEvent(drop);
    expect(imported).toEqual([['/home/me/a.md', '/home/me/b.py']]);
    expect(opened).toEqual([]);
    expect(drop.defaultPrevented).toBe(false);
  });

  it('on a phone-sized host drops are not watched', () => {
    const bridge = new EventBridge();
    setup(bridge, true);
    expect(bridge.order).toEqual([]);
  });

  it('in a browser opens the dropped file names and allows dropping', () => {
    const { root, opened } = setup(null);
    const over = new Event('dragover', { cancelable: true });
    root.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    const drop = dropEvent(['notes.md', 'todo.txt']);
    root.dispatchEvent(drop);
    root.dispatchEvent(dropEvent([]));
    expect(drop.defaultPrevented).toBe(true);
    expect(opened).toEqual([['notes.md', 'todo.txt']]);
  });
});
