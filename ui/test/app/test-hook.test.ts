import { afterEach, describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { installTestHook } from '../../src/app/test-hook';

describe('the test hook', () => {
  const views: EditorView[] = [];
  afterEach(() => {
    for (const view of views.splice(0)) view.destroy();
  });

  const page = (webdriver: boolean) => ({ navigator: { webdriver } }) as unknown as Window;

  it('exists only while the page is driven by automation', () => {
    const plain = page(false);
    installTestHook(plain);
    expect(plain.__tolvaneTest).toBeUndefined();
    expect(window.__tolvaneTest).toBeUndefined();
  });

  it("finds an editor's view from its element or its content element", () => {
    const view = new EditorView({ state: EditorState.create({ doc: 'text' }), parent: document.body });
    views.push(view);
    const driven = page(true);
    installTestHook(driven);
    expect(driven.__tolvaneTest!.editorView(view.dom)).toBe(view);
    expect(driven.__tolvaneTest!.editorView(view.contentDOM)).toBe(view);
    expect(driven.__tolvaneTest!.editorView(document.createElement('div'))).toBeNull();
  });

  it("passes reads and writes to the page's platform, with their arguments and answers", async () => {
    const calls: unknown[][] = [];
    const files = {
      readDocument: async (...args: unknown[]) => {
        calls.push(['read', ...args]);
        return { content: 'é\n', encoding: 'windows-1252' as const, eol: 'lf' as const, size: 2, mtimeMs: 1 };
      },
      writeDocument: async (...args: unknown[]) => {
        calls.push(['write', ...args]);
        return { mtimeMs: 2 };
      },
    };
    const driven = page(true);
    installTestHook(driven, files);
    const hook = driven.__tolvaneTest!;
    expect((await hook.readDocument!('/a.txt', 'windows-1252')).encoding).toBe('windows-1252');
    expect(await hook.writeDocument!('/b.txt', 'é\n', { encoding: 'windows-1252', eol: 'crlf' })).toEqual({
      mtimeMs: 2,
    });
    expect(calls).toEqual([
      ['read', '/a.txt', 'windows-1252'],
      ['write', '/b.txt', 'é\n', { encoding: 'windows-1252', eol: 'crlf' }],
    ]);
    const bare = page(true);
    installTestHook(bare);
    expect(bare.__tolvaneTest!.readDocument).toBeUndefined();
  });
});
