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
});
