// What end-to-end tests and benchmarks may read of the editors, so that they
// need no private fields of the editor library. It exists only while the
// page is driven by automation (the host's --automation, a test browser);
// an ordinary window has no such global.
import { EditorView } from '@codemirror/view';

export interface TestHook {
  /** The editor view an editor's element (or its content element) belongs to. */
  editorView(element: Element): EditorView | null;
}

declare global {
  interface Window {
    __tolvaneTest?: TestHook;
  }
}

export function installTestHook(target: Window = window): void {
  if (target.navigator.webdriver !== true) return;
  target.__tolvaneTest = {
    editorView: (element) => (element instanceof HTMLElement ? EditorView.findFromDOM(element) : null),
  };
}
