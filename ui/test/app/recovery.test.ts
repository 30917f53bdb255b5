import { afterEach, describe, expect, it, vi } from 'vitest';
import { offerRecovery, recoveryPrompt } from '../../src/app/recovery';
import { createSnapshotStore, type SnapshotStore } from '../../src/app/snapshots';
import type { HostBridge } from '../../src/app/bridge';
import type { SnapshotRecord } from '../../src/base/types';
import { createFlowsFixture } from '../support/flows-fixture';
import { MemoryStore, record } from '../support/snapshots-memory-store';

const ONE =
  'Unsaved changes to gone.md were found after an unexpected exit. Restore them? Discard deletes the recovered text.';
const TWO =
  'Unsaved changes to 2 documents were found after an unexpected exit. Restore them? Discard deletes the recovered text.';

function installBridge(answer: () => Promise<unknown>) {
  const invoke = vi.fn((_name: string, _args?: Record<string, unknown>) => answer());
  window.__TOLVANE__ = { invoke, listen: async () => () => {} } as unknown as HostBridge;
  return invoke;
}

afterEach(() => {
  delete window.__TOLVANE__;
  vi.restoreAllMocks();
});

describe('recoveryPrompt', () => {
  it.each([
    [['gone.md'], true, ONE, 'restore'],
    [['gone.md', 'Untitled'], false, TWO, 'discard'],
  ] as const)('asks the host for %j (answer %s)', async (names, ok, message, expected) => {
    const invoke = installBridge(async () => ok);
    expect(await recoveryPrompt([...names])).toBe(expected);
    expect(invoke).toHaveBeenCalledWith('dialog.ask', {
      title: 'Tolvane',
      message,
      kind: 'warning',
      okLabel: 'Restore',
      cancelLabel: 'Discard',
    });
  });

  it.each([
    [true, 'restore'],
    [false, 'discard'],
  ] as const)('asks with the page confirm in a browser (OK %s)', async (ok, expected) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(ok);
    expect(await recoveryPrompt(['gone.md', 'Untitled'])).toBe(expected);
    expect(confirm).toHaveBeenCalledWith(TWO);
  });
});

// A document store stand-in that behaves as the workspace does for a
// recovered document: new ids from doc-1 on, and the new editor schedules
// the document's snapshot at once.
function recoveringWorkspace(snapshots: () => SnapshotStore) {
  let counter = 0;
  const opened: Array<{ id: string; name: string; from: string }> = [];
  const newRecovered = (snap: SnapshotRecord) => {
    const id = `doc-${++counter}`;
    const name = `${snap.name} (recovered)`;
    opened.push({ id, name, from: snap.id });
    snapshots().schedule(id, { path: null, name, text: snap.text, mtimeMs: snap.mtimeMs });
    return { id };
  };
  return { opened, newRecovered };
}

async function leftOver(): Promise<MemoryStore> {
  const kv = new MemoryStore();
  kv.put('snap:0', record('doc-2', 200, { path: '/gone.md', name: 'gone.md', text: 'lost work', mtimeMs: 150 }));
  kv.put('snap:6', record('doc-1', 100, { name: 'Untitled', text: '# draft' }));
  return kv;
}

describe('offerRecovery', () => {
  it('restores oldest first, removes the old snapshots before, and leaves only the fresh ones', async () => {
    const kv = await leftOver();
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const store = createSnapshotStore({ kv });
    const ws = recoveringWorkspace(() => store);
    const toasts: string[] = [];

    await offerRecovery({ snapshots: store, newRecovered: ws.newRecovered, showToast: (t) => toasts.push(t) });

    expect(confirm).toHaveBeenCalledWith(TWO);
    expect(ws.opened).toEqual([
      { id: 'doc-1', name: 'Untitled (recovered)', from: 'doc-1' },
      { id: 'doc-2', name: 'gone.md (recovered)', from: 'doc-2' },
    ]);
    expect(toasts).toEqual(['Restored from snapshot']);
    const fresh = [0, 1, 2, 3, 4, 5, 6, 7].map((n) => kv.slot(n)).filter((s) => s !== null);
    expect(fresh.map((s) => [s.id, s.name, s.text])).toEqual([
      ['doc-1', 'Untitled (recovered)', '# draft'],
      ['doc-2', 'gone.md (recovered)', 'lost work'],
    ]);

    // Quitting at once with Don't Save for both leaves nothing behind.
    await store.clear('doc-1');
    await store.clear('doc-2');
    expect(kv.ids()).toEqual(Array(8).fill(null));
  });

  it('on Discard removes every listed snapshot and opens nothing', async () => {
    const kv = await leftOver();
    const invoke = installBridge(async () => false);
    const ws = recoveringWorkspace(() => store);
    const store = createSnapshotStore({ kv });
    const showToast = vi.fn();

    await offerRecovery({ snapshots: store, newRecovered: ws.newRecovered, showToast });

    expect(invoke).toHaveBeenCalledTimes(1);
    expect(ws.opened).toEqual([]);
    expect(showToast).not.toHaveBeenCalled();
    expect(kv.ids()).toEqual(Array(8).fill(null));
    expect(await createSnapshotStore({ kv }).listStale()).toEqual([]);
  });

  it('stays silent when nothing is left over', async () => {
    const kv = new MemoryStore();
    kv.put('snap:2', record('doc-1', 5, { path: '/kept.md', mtimeMs: 1000 })); // file unchanged since
    const confirm = vi.spyOn(window, 'confirm');
    const showToast = vi.fn();
    const store = createSnapshotStore({ kv, stat: async () => ({ exists: true, mtimeMs: 1000, size: 3 }) });
    await offerRecovery({ snapshots: store, newRecovered: vi.fn(), showToast });
    expect(confirm).not.toHaveBeenCalled();
    expect(showToast).not.toHaveBeenCalled();
    expect(kv.slot(2)?.id).toBe('doc-1');
  });

  it('names the one document in the question', async () => {
    const kv = new MemoryStore();
    kv.put('snap:3', record('doc-4', 9, { path: '/gone.md', name: 'gone.md' }));
    const invoke = installBridge(async () => true);
    const store = createSnapshotStore({ kv });
    const newRecovered = vi.fn();
    await offerRecovery({ snapshots: store, newRecovered, showToast: () => {} });
    expect(invoke.mock.calls[0][1]?.message).toBe(ONE);
    expect(newRecovered).toHaveBeenCalledWith(record('doc-4', 9, { path: '/gone.md', name: 'gone.md' }));
  });

  it('shows a toast when the dialog fails and keeps the snapshots for the next start', async () => {
    const kv = await leftOver();
    installBridge(async () => {
      throw 'dialog unavailable';
    });
    const store = createSnapshotStore({ kv });
    const newRecovered = vi.fn();
    const toasts: string[] = [];

    await offerRecovery({ snapshots: store, newRecovered, showToast: (t) => toasts.push(t) });

    expect(toasts).toEqual(['dialog unavailable']);
    expect(newRecovered).not.toHaveBeenCalled();
    expect((await createSnapshotStore({ kv }).listStale()).map((s) => s.id)).toEqual(['doc-1', 'doc-2']);
  });

  it('restores every text when the second removal fails, and reports the failure', async () => {
    // The real store and workspace: the recovered documents get editors and
    // their own snapshots, as at start-up.
    const fx = await createFlowsFixture({ browser: true });
    try {
      fx.kv.put('snap:0', record('doc-2', 200, { path: '/gone.md', name: 'gone.md', text: 'lost work', mtimeMs: 150 }));
      fx.kv.put('snap:6', record('doc-1', 100, { name: 'Untitled', text: '# draft' }));
      fx.kv.failSetOnce.add('snap:0'); // doc-1 goes first and is removed; doc-2's removal fails
      vi.spyOn(window, 'confirm').mockReturnValue(true);
      const toasts: string[] = [];

      await offerRecovery({
        snapshots: fx.snapshots,
        newRecovered: (snap) => fx.docs.newRecovered(snap),
        showToast: (t) => toasts.push(t),
      });

      const docs = fx.docs.getAll();
      expect(docs.map((d) => [d.name, fx.text(d), d.dirty])).toEqual([
        ['Untitled (recovered)', '# draft', true],
        ['gone.md (recovered)', 'lost work', true],
      ]);
      expect(toasts).toEqual(['disk full']);
      // A crash now would offer both texts again.
      const next = await createSnapshotStore({ kv: fx.kv }).listStale();
      expect(next.map((s) => [s.name, s.text]).sort()).toEqual([
        ['Untitled (recovered)', '# draft'],
        ['gone.md (recovered)', 'lost work'],
      ]);
    } finally {
      await fx.dispose();
    }
  });
});
