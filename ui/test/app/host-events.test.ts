import { describe, expect, it } from 'vitest';
import { subscribeHostEvents } from '../../src/app/host-events';
import { listenHost } from '../../src/app/platform';
import { EventBridge } from '../support/event-bridge';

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
