// The idle-callback stand-in: installed only where the engine has none,
// it runs a callback after the queued tasks with a frame's idle time, and a
// cancelled callback never runs.
import { describe, expect, test } from 'vitest';
import { IDLE_MS, installIdleCallback } from '../../src/base/idle-callback';

type Target = {
  requestIdleCallback?: (callback: IdleRequestCallback) => number;
  cancelIdleCallback?: (id: number) => void;
};

const later = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('idle callbacks', () => {
  test('run after the queued tasks with at most a frame of idle time; a cancelled one does not run', async () => {
    const target: Target = {};
    installIdleCallback(target);
    const seen: string[] = [];
    let remaining = -1;
    target.requestIdleCallback!((deadline) => {
      remaining = deadline.timeRemaining();
      seen.push(`idle ${deadline.didTimeout}`);
    });
    const cancelled = target.requestIdleCallback!(() => seen.push('cancelled'));
    target.cancelIdleCallback!(cancelled);
    seen.push('sync');
    await later();
    expect(seen).toEqual(['sync', 'idle false']);
    expect(remaining).toBeGreaterThan(0);
    expect(remaining).toBeLessThanOrEqual(IDLE_MS);
  });

  test("leave the engine's own alone", () => {
    const own = () => 7;
    const target: Target = { requestIdleCallback: own };
    installIdleCallback(target);
    expect(target.requestIdleCallback).toBe(own);
    expect(target.cancelIdleCallback).toBeUndefined();
  });
});
