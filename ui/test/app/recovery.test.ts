import { afterEach, describe, expect, it, vi } from 'vitest';
import { editorEdits, offerRecovery, recoveryPrompt } from '../../src/app/recovery';
import { promises as fs } from 'node:fs';
import type { HostBridge } from '../../src/app/bridge';
import { createKvVault, type SnapshotMeta } from '../../src/app/snapshot-vault';
import { Text } from '@codemirror/state';
import { createFlowsFixture, type FlowsFixture } from '../support/flows-fixture';
import { record, storedSnapshots } from '../support/snapshots-memory-store';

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

let fx: FlowsFixture;
afterEach(async () => {
  await fx?.dispose();
});

/** What a run that was killed left behind, through the same vault the page writes with. */
async function leaveBehind(meta: Partial<SnapshotMeta> & { id: string; name: string }, text: string) {
  const full: SnapshotMeta = {
    path: null,
    encoding: 'utf-8',
    eol: 'lf',
    languageId: null,
    identity: null,
    mtimeMs: null,
    size: null,
    anchor: 0,
    head: 0,
    tab: null,
    savedAt: 100,
    ...meta,
  };
  await createKvVault(fx.kv, 'killed').write(meta.id, full, Text.of(text.split('\n')));
}

function recover() {
  const toasts: string[] = [];
  const run = offerRecovery({
    snapshots: fx.snapshots,
    docs: fx.docs,
    stat: (path) => fx.platform.statDocument(path),
    read: (path) => fx.platform.readDocument(path),
    ...editorEdits((id) => fx.ws.editorFor(id)),
    showToast: (t) => toasts.push(t),
    bridge: null,
  });
  return { run, toasts };
}

const tabsOf = () => fx.docs.getAll().map((d) => [d.name, fx.text(d), d.dirty, d.encoding, d.eol]);

describe('offerRecovery', () => {
  it('restores each document in place, in its tab, form and cursor, and only then removes the old snapshots', async () => {
    fx = await createFlowsFixture({ browser: true });
    const crlf = await fx.write('crlf.txt', 'one\r\ntwo\r\n');
    const mtimeMs = (await fx.platform.statDocument(crlf)).mtimeMs;
    await fx.open('open.md', 'kept\n'); // reopened by the session meanwhile
    await leaveBehind(
      { id: 'doc-1', name: 'crlf.txt', path: crlf, eol: 'crlf', mtimeMs, tab: 0, anchor: 3, head: 3 },
      'one!\ntwo\n',
    );
    await leaveBehind({ id: 'doc-2', name: 'Untitled', tab: 2, languageId: 'markdown' }, '# draft');
    fx.kv.put('snap:4', record('doc-9', 50, { name: 'older.md', text: 'from the older form' }));
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);

    const { run, toasts } = recover();
    await run;

    expect(confirm).toHaveBeenCalledWith(
      'Unsaved changes to 3 documents were found after an unexpected exit. Restore them? Discard deletes the recovered text.',
    );
    expect(tabsOf()).toEqual([
      ['crlf.txt', 'one!\ntwo\n', true, 'utf-8', 'crlf'],
      ['open.md', 'kept\n', false, 'utf-8', 'lf'],
      ['Untitled', '# draft', true, 'utf-8', 'lf'],
      ['older.md', 'from the older form', true, 'utf-8', 'lf'],
    ]);
    const first = fx.docs.getAll()[0];
    expect(fx.ws.editorState(first.id)!.selection.main.head).toBe(3);
    expect(toasts).toEqual(['Restored from snapshot']);
    // The old ones are gone; the restored texts are this run's snapshots now.
    expect(fx.kv.slot(4)).toBeNull();
    expect((await storedSnapshots(fx.kv)).map((s) => s.text).sort()).toEqual([
      '# draft',
      'from the older form',
      'one!\ntwo\n',
    ]);
    expect((await storedSnapshots(fx.kv)).every((s) => !s.key.includes(':killed:'))).toBe(true);

    // Ctrl+S writes the file in its own line endings, at its own path.
    fx.docs.setActive(first.id);
    await fx.flows.saveActive();
    expect(await fs.readFile(crlf, 'utf8')).toBe('one!\r\ntwo\r\n');
  });

  it.each([
    ['keeps the recovered text', true, 'mine\n', true],
    ["takes the disk's text", false, 'theirs\n', false],
  ])('asks when the file changed on disk since, and %s', async (_label, keep, text, dirty) => {
    fx = await createFlowsFixture({ browser: true });
    const path = await fx.write('notes.md', 'theirs\n');
    await leaveBehind({ id: 'doc-1', name: 'notes.md', path, mtimeMs: 5, tab: 0 }, 'mine\n');
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(true).mockReturnValueOnce(keep);
    await recover().run;
    expect(confirm).toHaveBeenLastCalledWith(
      'notes.md changed on disk after its unsaved changes were made. Keep the recovered text, or use the file as it is on disk?',
    );
    expect(tabsOf()).toEqual([['notes.md', text, dirty, 'utf-8', 'lf']]);
    expect(await fs.readFile(path, 'utf8')).toBe('theirs\n');
  });

  it('puts the recovered text into a document already open at its path, as one undoable edit', async () => {
    fx = await createFlowsFixture({ browser: true });
    const doc = await fx.open('notes.md', 'on disk\n'); // opened from the command line meanwhile
    const path = doc.path!;
    const mtimeMs = (await fx.platform.statDocument(path)).mtimeMs;
    await leaveBehind({ id: 'doc-1', name: 'notes.md', path, mtimeMs, tab: 0 }, 'recovered\n');
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    await recover().run;
    expect(confirm).toHaveBeenCalledTimes(1); // the file is as the snapshot found it: no second question
    expect(tabsOf()).toEqual([['notes.md', 'recovered\n', true, 'utf-8', 'lf']]);
    expect(fx.docs.getAll()[0]).toBe(doc);
  });

  it('on Discard removes every listed snapshot and opens nothing', async () => {
    fx = await createFlowsFixture({ browser: true });
    await leaveBehind({ id: 'doc-1', name: 'Untitled' }, 'gone');
    fx.kv.put('snap:0', record('doc-2', 5, { name: 'older.md' }));
    vi.spyOn(window, 'confirm').mockReturnValue(false);
    const { run, toasts } = recover();
    expect(await run).toBe('discard');
    expect(tabsOf()).toEqual([]);
    expect(toasts).toEqual([]);
    expect(await storedSnapshots(fx.kv)).toEqual([]);
    expect(fx.kv.slot(0)).toBeNull();
  });

  it('keeps the old snapshots when the restored texts cannot be written again, and says why', async () => {
    fx = await createFlowsFixture({ browser: true });
    await leaveBehind({ id: 'doc-1', name: 'Untitled' }, 'precious');
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    const set = fx.kv.set.bind(fx.kv);
    fx.kv.set = async (key, value) => {
      if (key.startsWith('snapshot:now:')) throw 'No space left on device (os error 28)';
      await set(key, value);
    };
    const { run, toasts } = recover();
    await run;
    expect(tabsOf()).toEqual([['Untitled', 'precious', true, 'utf-8', 'lf']]);
    expect(toasts).toEqual(['No space left on device (os error 28)']);
    expect((await storedSnapshots(fx.kv)).map((s) => s.text)).toEqual(['precious']);
  });

  it('stays silent when nothing is left over', async () => {
    fx = await createFlowsFixture({ browser: true });
    const confirm = vi.spyOn(window, 'confirm');
    const { run, toasts } = recover();
    expect(await run).toBeNull();
    expect(confirm).not.toHaveBeenCalled();
    expect(toasts).toEqual([]);
  });
});
