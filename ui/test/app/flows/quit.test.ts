/// <reference types="node" />
// Quitting: pending snapshots are written first, the documents close in tab
// order with their questions, and the host is told to quit only when every
// close went through and every snapshot removal is stored.
import { promises as fs } from 'node:fs';
import * as nodePath from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DocumentRecord } from '../../../src/base/types';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';
import { settle } from '../../support/snapshots-memory-store';

let fx: FlowsFixture;
let log: string[];
let b: DocumentRecord, c: DocumentRecord;

/** A dialog answer that the test gives later. */
function pending<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const slots = () =>
  [...fx.kv.data.entries()]
    .filter(([k, v]) => k.startsWith('snapshot:') && JSON.parse(v) !== null)
    .map(([k, v]) => `${k}=${JSON.parse(v).meta.id}`);

beforeEach(async () => {
  fx = await createFlowsFixture();
  log = [];
  // One log across the host and the snapshot store, so that their order shows.
  const bridge = fx.bridge!;
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = (name, args) => {
    log.push(name === 'dialog.message' ? `ask ${String(args?.message)}` : name);
    return invoke(name, args);
  };
  const set = fx.kv.set.bind(fx.kv);
  fx.kv.set = async (key, value) => {
    await set(key, value);
    if (key.startsWith('snapshot:')) log.push(`${key} ${value === null ? 'removed' : 'written'}`);
  };
  await fx.open('a.md', 'a\n');
  b = await fx.open('b.md', 'b\n');
  c = await fx.open('c.md', 'c\n');
  fx.type(b, ' edited');
});
afterEach(() => fx.dispose());

describe('requestQuit', () => {
  it("flushes the snapshots, closes in tab order and quits once the removals are stored (Don't Save)", async () => {
    const answer = pending<number>();
    fx.bridge!.answer('dialog.message', answer.promise);
    const quit = fx.flows.requestQuit();
    await settle();
    expect(log).toEqual([`snapshot:now:${b.id} written`, 'ask Save changes to b.md before closing?']);
    expect(fx.ids()).toEqual([b.id, c.id]); // a closed without a question

    // A slow store: the quit must wait for the removal of b's snapshot.
    const release = fx.kv.hold();
    answer.resolve(1);
    for (let i = 0; i < 5; i++) await settle();
    expect(fx.ids()).toEqual([]);
    expect(fx.bridge!.names()).not.toContain('quit_app');
    release();
    await quit;
    expect(log.slice(2)).toEqual([`snapshot:now:${b.id} removed`, 'quit_app']);
    expect(slots()).toEqual([]);
    // Don't Save leaves the file as it was.
    expect(await fs.readFile(b.path!, 'utf8')).toBe('b\n');
  });

  it('Cancel stops the quit: the first stays closed, the rest open with their snapshot; a later quit runs again', async () => {
    fx.bridge!.answer('dialog.message', 2);
    await fx.flows.requestQuit();
    expect(fx.ids()).toEqual([b.id, c.id]);
    expect(fx.bridge!.names()).toEqual(['dialog.message']);
    expect(slots()).toEqual([`snapshot:now:${b.id}=${b.id}`]);

    fx.bridge!.answer('dialog.message', null); // dismissed: Cancel as well
    await fx.flows.requestQuit();
    expect(fx.ids()).toEqual([b.id, c.id]);

    fx.bridge!.answer('dialog.message', 0); // Save
    await fx.flows.requestQuit();
    expect(fx.ids()).toEqual([]);
    expect(await fs.readFile(b.path!, 'utf8')).toBe('b\n edited');
    expect(fx.bridge!.names()).toEqual(['dialog.message', 'dialog.message', 'dialog.message', 'quit_app']);
  });

  it('a second request while the first waits for its question is ignored', async () => {
    const answer = pending<number>();
    fx.bridge!.answer('dialog.message', answer.promise);
    const first = fx.flows.requestQuit();
    await settle();
    await fx.flows.requestQuit(); // returns at once
    await fx.flows.requestQuit();
    answer.resolve(1);
    await first;
    expect(fx.bridge!.names()).toEqual(['dialog.message', 'quit_app']);
    expect(fx.toasts).toEqual([]);
  });

  it('a save chosen in the question that fails, or whose dialog is cancelled, ends the quit', async () => {
    // b's folder becomes a plain file: the chosen save fails for real.
    const folder = fx.platform.file('sub');
    await fs.mkdir(folder);
    const path = nodePath.join(folder, 'd.md');
    await fs.writeFile(path, 'd\n');
    await fx.flows.openPath(path);
    const d = fx.docs.getActive()!;
    fx.type(d, '!');
    await fs.rm(folder, { recursive: true });
    await fs.writeFile(folder, '');

    fx.bridge!.answer('dialog.message', 2, 1, 0); // both: Choose…; b: Don't Save; d: Save
    await fx.flows.requestQuit();
    expect(fx.ids()).toEqual([d.id]);
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not save d\.md: /);
    expect(fx.bridge!.names()).not.toContain('quit_app');

    // An untitled document whose save dialog is cancelled stops it too.
    await fs.rm(folder);
    await fs.mkdir(folder);
    const u = fx.docs.newUntitled();
    fx.type(u, 'draft');
    fx.bridge!.answer('dialog.message', 2, 1, 0); // Choose…; d: Don't Save; Untitled: Save, then no path picked
    await fx.flows.requestQuit();
    expect(fx.ids()).toEqual([u.id]);
    expect(fx.platform.saveSuggestions).toEqual(['Untitled.md']);
    expect(fx.bridge!.names()).not.toContain('quit_app');
  });

  describe('with several unsaved documents, one question lists them', () => {
    it.each([
      { name: 'Save All', answers: [0], files: ['b\n edited', 'c\n edited'], open: [] as string[], quits: true },
      { name: 'Discard All', answers: [1], files: ['b\n', 'c\n'], open: [], quits: true },
      {
        name: "Choose…: Save, then Don't Save",
        answers: [2, 0, 1],
        files: ['b\n edited', 'c\n'],
        open: [],
        quits: true,
      },
      { name: 'Cancel', answers: [3], files: ['b\n', 'c\n'], open: ['a.md', 'b.md', 'c.md'], quits: false },
      { name: 'dismissed', answers: [null], files: ['b\n', 'c\n'], open: ['a.md', 'b.md', 'c.md'], quits: false },
    ])('$name', async ({ answers, files, open, quits }) => {
      fx.type(c, ' edited');
      fx.bridge!.answer('dialog.message', ...answers);
      await fx.flows.requestQuit();
      const asked = fx.bridge!.calls.filter((call) => call.name === 'dialog.message');
      expect(asked[0].args).toMatchObject({
        message: '2 documents have unsaved changes. Save them before quitting?',
        buttons: ['Save All', 'Discard All', 'Choose\u2026', 'Cancel'],
        items: ['b.md', 'c.md'],
      });
      expect(asked).toHaveLength(answers.length);
      expect([await fs.readFile(b.path!, 'utf8'), await fs.readFile(c.path!, 'utf8')]).toEqual(files);
      expect(fx.docs.getAll().map((d) => d.name)).toEqual(open);
      expect(fx.bridge!.names().includes('quit_app')).toBe(quits);
    });
  });
});
