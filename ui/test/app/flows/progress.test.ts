/// <reference types="node" />
// A slow open or save shows its progress in the top bar after a short delay,
// and the mark goes whatever the outcome.
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BUSY_DELAY_MS } from '../../../src/chrome/shell/busy-mark';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';

let fx: FlowsFixture;
beforeEach(async () => {
  fx = await createFlowsFixture();
});
afterEach(async () => {
  vi.useRealTimers();
  await fx.dispose();
});

const busy = () => fx.shell.element.querySelector<HTMLElement>('.ne-busy')!;
const shown = () => (busy().hidden ? null : busy().textContent);

// Waits on real file work without moving the fake clock.
async function until(done: () => boolean): Promise<void> {
  for (let i = 0; i < 1000 && !done(); i++) await new Promise((resolve) => setImmediate(resolve));
  expect(done()).toBe(true);
}

// Each case prepares its files, then gives the action whose read or write is held.
type Case = [label: string, kind: 'read' | 'write', prepare: () => Promise<() => Promise<void>>, toast: RegExp | null];

async function editedDocument(): Promise<void> {
  fx.type(await fx.open('big.md', 'a\n'), 'b');
}

describe('progress of a held read or write', () => {
  it.each<Case>([
    [
      'an open that succeeds',
      'read',
      async () => {
        const path = await fx.write('big.md', '# big\n');
        return () => fx.flows.openPath(path);
      },
      null,
    ],
    [
      'an open that fails',
      'read',
      async () => () => fx.flows.openPath(fx.platform.file('big.md')),
      /^Could not open big\.md/,
    ],
    [
      'a save that succeeds',
      'write',
      async () => {
        await editedDocument();
        return () => fx.flows.saveActive();
      },
      /^Saved$/,
    ],
    [
      'a save whose folder has gone',
      'write',
      async () => {
        await editedDocument();
        await fs.rm(fx.platform.dir, { recursive: true });
        // The user has been told the file is gone, so the save is tried.
        fx.docs.acknowledge(fx.docs.getActive()!.id, 'absent');
        return () => fx.flows.saveActive();
      },
      /^Could not save big\.md/,
    ],
  ])('%s', async (_label, kind, prepare, toast) => {
    const act = await prepare();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const release = fx.platform.hold(kind);
    const work = act();
    await until(() => (kind === 'read' ? fx.platform.reads : fx.platform.writes).length > 0);
    await vi.advanceTimersByTimeAsync(BUSY_DELAY_MS - 50);
    expect(shown()).toBeNull();
    await vi.advanceTimersByTimeAsync(50);
    expect(shown()).toBe(kind === 'read' ? 'Opening big.md…' : 'Saving big.md…');
    expect(busy().getAttribute('role')).toBe('status');
    release();
    await work;
    expect(shown()).toBeNull();
    expect(fx.toasts).toEqual(toast ? [expect.stringMatching(toast)] : []);
  });

  it('a quick open never shows it, and a later slow one still does', async () => {
    const quick = await fx.write('quick.md', 'q\n');
    const slow = await fx.write('slow.md', 's\n');
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await fx.flows.openPath(quick);
    expect(fx.docs.getActive()?.name).toBe('quick.md');
    await vi.advanceTimersByTimeAsync(BUSY_DELAY_MS * 2);
    expect(shown()).toBeNull();

    const release = fx.platform.hold('read');
    const work = fx.flows.openPath(slow);
    await until(() => fx.platform.reads.length === 2);
    await vi.advanceTimersByTimeAsync(BUSY_DELAY_MS);
    expect(shown()).toBe('Opening slow.md…');
    release();
    await work;
    expect(shown()).toBeNull();
    expect(fx.docs.getAll().map((d) => d.name)).toEqual(['quick.md', 'slow.md']);
  });

  it('a very large text shows the mark, drawn, before its editor is built, however fast its bytes came', async () => {
    const path = await fx.write('huge.txt', 'x'.repeat(4 * 1048576));
    const seen: Array<{ text: string | null; docs: number }> = [];
    const observer = new MutationObserver(() => seen.push({ text: shown(), docs: fx.docs.getAll().length }));
    observer.observe(busy(), { attributes: true });
    await fx.flows.openPath(path);
    observer.disconnect();
    expect(seen[0]).toEqual({ text: 'Opening huge.txt…', docs: 0 });
    expect(shown()).toBeNull();
    expect(fx.docs.getActive()?.name).toBe('huge.txt');
  });
});
