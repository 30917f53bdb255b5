/// <reference types="node" />
// Files changed by another program: a clean document reloads without a
// question, a dirty one asks, Keep Mine holds until the file changes again.
import { promises as fs } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_DELAY_MS } from '../../../src/app/flows';
import type { DocumentRecord } from '../../../src/base/types';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';
import { settle } from '../../support/snapshots-memory-store';

let fx: FlowsFixture;
let a: DocumentRecord, b: DocumentRecord;

/** Another program rewrites the file, with a modification time of its own. */
async function changeOnDisk(doc: DocumentRecord, text: string, secondsLater: number) {
  await fs.writeFile(doc.path!, text);
  const when = new Date((doc.mtimeMs ?? Date.now()) + secondsLater * 1000);
  await fs.utimes(doc.path!, when, when);
}

beforeEach(async () => {
  fx = await createFlowsFixture();
  a = await fx.open('a.md', 'a\n');
  b = await fx.open('b.md', 'b\n');
  fx.docs.setActive(a.id);
});
afterEach(async () => {
  vi.useRealTimers();
  await fx.dispose();
});

describe('checkExternalChange', () => {
  it('reloads a clean document silently as a new last tab', async () => {
    await fx.flows.checkExternalChange();
    expect(fx.ids()).toEqual([a.id, b.id]); // unchanged: nothing

    await changeOnDisk(a, 'from elsewhere\n', 10);
    await fx.flows.checkExternalChange();
    const reloaded = fx.docs.getActive()!;
    expect(fx.ids()).toEqual([b.id, reloaded.id]);
    expect(reloaded).toMatchObject({ path: a.path, dirty: false });
    expect(reloaded.id).not.toBe(a.id);
    expect(fx.text(reloaded)).toBe('from elsewhere\n');
    expect(fx.bridge!.calls).toEqual([]);
    expect(fx.prefs.recentFiles[0]).toBe(a.path);
  });

  it('asks for a dirty one; Keep Mine holds until the next change, Reload replaces the text', async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs 1\n', 10);
    fx.bridge!.answer('dialog.ask', false);
    await fx.flows.checkExternalChange();
    expect(fx.bridge!.names()).toEqual(['dialog.ask']);
    expect(fx.bridge!.calls[0].args?.message).toBe('a.md changed on disk. Reload it?');
    expect(fx.text(a)).toBe('a\nmine');

    await fx.flows.checkExternalChange(); // the same disk state: no question
    expect(fx.bridge!.names()).toEqual(['dialog.ask']);

    await changeOnDisk(a, 'theirs 2\n', 20);
    fx.bridge!.answer('dialog.ask', true);
    await fx.flows.checkExternalChange();
    expect(fx.bridge!.names()).toEqual(['dialog.ask', 'dialog.ask']);
    const reloaded = fx.docs.getActive()!;
    expect(fx.ids()).toEqual([b.id, reloaded.id]);
    expect(fx.text(reloaded)).toBe('theirs 2\n');
    // The reload is not a close of unsaved work: nothing asked, nothing saved.
    expect(fx.platform.writes).toEqual([]);
  });

  it('a focus while the question is open does not ask a second time', async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
    let answer!: (v: boolean) => void;
    fx.bridge!.answer('dialog.ask', new Promise<boolean>((r) => (answer = r)));
    const first = fx.flows.checkExternalChange();
    await settle();
    await fx.flows.checkExternalChange();
    answer(false);
    await first;
    expect(fx.bridge!.names()).toEqual(['dialog.ask']);
  });

  it('ignores deleted files, failed stats, inactive and untitled documents, and phone-sized hosts', async () => {
    fx.type(a, 'mine');
    await fs.rm(a.path!);
    await fx.flows.checkExternalChange();

    await changeOnDisk(b, 'theirs\n', 10); // b is not the active one
    await fx.flows.checkExternalChange();

    fx.platform.statDocument = async () => {
      throw 'stat failed';
    };
    fx.docs.setActive(b.id);
    await fx.flows.checkExternalChange();

    const untitled = fx.docs.newUntitled();
    fx.type(untitled, 'x');
    await fx.flows.checkExternalChange();
    expect(fx.bridge!.calls).toEqual([]);
    expect(fx.toasts).toEqual([]);
    expect(fx.ids()).toEqual([a.id, b.id, untitled.id]);

    const phone = await createFlowsFixture({ isMobile: true });
    try {
      const doc = await phone.open('p.md', 'p\n');
      await changeOnDisk(doc, 'theirs\n', 10);
      await phone.flows.checkExternalChange();
      expect(phone.ids()).toEqual([doc.id]);
    } finally {
      await phone.dispose();
    }
  });

  it('a save that ends while the check looks at the disk leaves the document where it is', async () => {
    // The focus coming back from the Save As dialog checks the old file while
    // the copy is being written; its answer must not reopen the copy.
    fx.type(a, 'edited ');
    const stat = fx.platform.statDocument;
    let statted!: () => void;
    const held = new Promise<void>((r) => (statted = r));
    fx.platform.statDocument = async (path) => {
      const answer = await stat(path);
      await held;
      return answer;
    };
    const copy = fx.platform.file('copy.md');
    fx.platform.saveAnswers.push(copy);
    const check = fx.flows.checkExternalChange();
    await settle();
    await fx.flows.saveActiveAs();
    statted();
    await check;
    expect(fx.ids()).toEqual([a.id, b.id]);
    expect(a).toMatchObject({ path: copy, dirty: false });
    expect(fx.bridge!.calls).toEqual([]);
  });
});

describe('autosave after another program changed the file', () => {
  /** Advances the fake clock and lets the file work it started finish. */
  async function advance(ms: number) {
    await vi.advanceTimersByTimeAsync(ms);
    for (let i = 0; i < 5; i++) {
      await fx.platform.idle();
      await settle();
    }
  }

  beforeEach(() => {
    fx.prefs.autosave = true;
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });

  it('writes nothing while the question is open, and Reload then gives the other text', async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
    let answer!: (v: boolean) => void;
    fx.bridge!.answer('dialog.ask', new Promise<boolean>((r) => (answer = r)));
    const question = fx.flows.checkExternalChange();
    await advance(AUTOSAVE_DELAY_MS);
    expect(await fs.readFile(a.path!, 'utf8')).toBe('theirs\n');
    answer(true);
    await question;
    await advance(0);
    expect(fx.text(fx.docs.getActive()!)).toBe('theirs\n');
    expect(fx.platform.writes).toEqual([]);
  });

  it("asks instead of writing; after Keep Mine the next autosave writes the user's text", async () => {
    fx.type(a, 'mine');
    await changeOnDisk(a, 'theirs\n', 10);
    fx.bridge!.answer('dialog.ask', false);
    await advance(AUTOSAVE_DELAY_MS);
    expect(fx.bridge!.names()).toEqual(['dialog.ask']);
    expect(fx.platform.writes).toEqual([]);
    expect(await fs.readFile(a.path!, 'utf8')).toBe('theirs\n');

    fx.type(a, '!');
    await advance(AUTOSAVE_DELAY_MS);
    expect(await fs.readFile(a.path!, 'utf8')).toBe('a\nmine!');
    expect(fx.bridge!.names()).toEqual(['dialog.ask']);
  });
});

describe('the changed-on-disk question', () => {
  it('with the host: Reload confirms, anything else keeps', async () => {
    fx.bridge!.answer('dialog.ask', true, false);
    expect(await fx.flows.conflictPrompt('notes.md')).toBe('reload');
    expect(await fx.flows.conflictPrompt('notes.md')).toBe('keep');
    expect(fx.bridge!.calls[0].args).toEqual({
      title: 'Tolvane',
      message: 'notes.md changed on disk. Reload it?',
      kind: 'warning',
      okLabel: 'Reload',
      cancelLabel: 'Keep Mine',
    });
  });

  it('in a browser: OK reloads, Cancel keeps', async () => {
    const page = await createFlowsFixture({ browser: true });
    try {
      page.confirmAnswers.push(true, false);
      expect(await page.flows.conflictPrompt('a.md')).toBe('reload');
      expect(await page.flows.conflictPrompt('a.md')).toBe('keep');
    } finally {
      await page.dispose();
    }
  });
});
