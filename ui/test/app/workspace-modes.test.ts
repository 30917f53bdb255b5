import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ViewMode } from '../../src/base/types';
import { LIVE_PREVIEW_LIMIT } from '../../src/editor/live-preview/limit';
import { createWorkspaceFixture, markdownOfLength, type WorkspaceFixture } from '../support/workspace-fixture';

const READ_ONLY_BYTES = 52428801;
const READ_ONLY = 'Read-only: this file is over 50 MB';
const TOO_LARGE = 'File too large for Live mode';

let fx: WorkspaceFixture;
beforeEach(async () => {
  fx = await createWorkspaceFixture();
});
afterEach(async () => {
  await fx.dispose();
});

describe('setMode', () => {
  // A row: the document's language (null: none open) and size in characters
  // (bytes for the read-only file, which is plain ASCII), the mode it is in,
  // the mode asked for; then the toast, the global mode and the mode shown.
  type Row = ['markdown' | 'python' | null, number, ViewMode, ViewMode, string | null, ViewMode, ViewMode];
  const rows: Row[] = [
    ['python', 20, 'live', 'source', 'Source mode is for Markdown files', 'live', 'source'],
    ['python', 20, 'live', 'read', 'Read mode is for Markdown files', 'live', 'source'],
    ['python', 20, 'source', 'live', 'Live mode is for Markdown files', 'source', 'source'],
    ['markdown', READ_ONLY_BYTES, 'source', 'live', READ_ONLY, 'source', 'source'],
    ['markdown', READ_ONLY_BYTES, 'live', 'read', null, 'read', 'read'],
    ['markdown', LIVE_PREVIEW_LIMIT + 1, 'source', 'live', TOO_LARGE, 'source', 'source'],
    ['markdown', LIVE_PREVIEW_LIMIT + 1, 'live', 'read', null, 'read', 'read'],
    ['markdown', LIVE_PREVIEW_LIMIT, 'source', 'live', null, 'live', 'live'],
    ['markdown', 20, 'live', 'read', null, 'read', 'read'],
    ['markdown', 20, 'read', 'source', null, 'source', 'source'],
    [null, 0, 'live', 'read', null, 'read', 'source'],
  ];
  const cases = rows.map(([language, size, from, requested, toast, global, effective]) => ({
    language,
    size,
    readOnly: size === READ_ONLY_BYTES,
    from,
    requested,
    toast,
    global,
    effective,
  }));

  it.each(cases)(
    '$language of $size, read-only $readOnly, $from → $requested',
    async ({ language, size, readOnly, from, requested, toast, global, effective }) => {
      fx.ws.setMode(from);
      if (language) {
        const name = language === 'markdown' ? 'doc.md' : 'doc.py';
        const doc = await fx.open(name, language === 'markdown' ? markdownOfLength(size) : 'x = 1\n'.padEnd(size, '#'));
        expect(doc.languageId).toBe(language);
        expect(doc.size! > 52428800).toBe(readOnly);
      }
      fx.toasts.length = 0;

      fx.ws.setMode(requested);

      expect(fx.toasts).toEqual(toast ? [toast] : []);
      expect(fx.ws.globalMode()).toBe(global);
      expect(fx.ws.effectiveMode()).toBe(effective);
      // The chrome shows the effective mode; the read scroller only in Read.
      expect(fx.shell.element.dataset.mode).toBe(effective);
      expect(fx.readScroller.hidden).toBe(effective !== 'read');
      const editor = fx.ws.activeEditor();
      if (editor) expect(editor.view.dom.hidden).toBe(effective === 'read');
    },
    30000,
  );
});

describe('effective mode across documents', () => {
  it('a code file is shown in source without changing the global mode', async () => {
    const md = await fx.open('notes.md', '# Notes\n');
    expect(fx.ws.effectiveMode()).toBe('live');
    const py = await fx.open('tool.py', 'print(1)\n');
    expect(fx.ws.effectiveMode()).toBe('source');
    expect(fx.shell.element.dataset.mode).toBe('source');
    expect(fx.ws.globalMode()).toBe('live');

    fx.docs.setActive(md.id);
    expect(fx.ws.effectiveMode()).toBe('live');
    expect(fx.shell.element.dataset.mode).toBe('live');
    // Only the active editor is visible.
    expect(fx.ws.editorFor(md.id)!.view.dom.hidden).toBe(false);
    expect(fx.ws.editorFor(py.id)!.view.dom.hidden).toBe(true);
  });

  it('a Live document that grows past the limit warns once and falls back to source', async () => {
    const doc = await fx.open('grow.md', markdownOfLength(LIVE_PREVIEW_LIMIT - 10));
    expect(fx.ws.effectiveMode()).toBe('live');
    const view = fx.ws.activeEditor()!.view;

    view.dispatch({ changes: { from: 0, insert: 'a'.repeat(20) } });
    expect(fx.toasts).toEqual([TOO_LARGE]);
    expect(fx.ws.effectiveMode()).toBe('source');
    expect(fx.shell.element.dataset.mode).toBe('source');
    expect(fx.shell.element.querySelector('.ne-mode-seg[data-mode="source"]')!.getAttribute('aria-pressed')).toBe(
      'true',
    );

    view.dispatch({ changes: { from: 0, insert: 'b' } });
    expect(fx.toasts).toEqual([TOO_LARGE]);

    // Shrinking back returns to Live at the next redraw, silently.
    view.dispatch({ changes: { from: 0, to: 30 } });
    fx.ws.refreshWorkspace();
    expect(fx.ws.effectiveMode()).toBe('live');
    expect(fx.toasts).toEqual([TOO_LARGE]);
    expect(fx.ws.globalMode()).toBe('live');
    expect(doc.dirty).toBe(true);
  }, 30000);

  it('a read-only document is warned about once and gets a read-only editor and the badge', async () => {
    const big = await fx.open('big.md', markdownOfLength(READ_ONLY_BYTES));
    expect(fx.toasts.filter((t) => t === READ_ONLY)).toHaveLength(1);
    expect(fx.readOnlyBadge.hidden).toBe(false);
    const editor = fx.ws.activeEditor()!;
    expect(editor.view.state.readOnly).toBe(true);

    await fx.open('small.md', '# small\n');
    expect(fx.readOnlyBadge.hidden).toBe(true);
    fx.docs.setActive(big.id);
    expect(fx.toasts.filter((t) => t === READ_ONLY)).toHaveLength(1);
    expect(fx.readOnlyBadge.hidden).toBe(false);
  }, 30000);
});
