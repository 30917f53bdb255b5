// What end-to-end tests and benchmarks may read of the editors, so that they
// need no private fields of the editor library. It exists only while the
// page is driven by automation (the host's --automation, a test browser);
// an ordinary window has no such global.
import { EditorView } from '@codemirror/view';
import type { Platform } from '../base/types';

/** The page's own file road: what an open reads and a save writes through. */
export type DocumentFiles = Pick<Platform, 'readDocument' | 'writeDocument'>;

export interface TestHook {
  /** The editor view an editor's element (or its content element) belongs to. */
  editorView(element: Element): EditorView | null;
  /**
   * The page's platform reads and writes, so that a survey of many files can
   * take the road an open and a save take without a tab for each.
   */
  readDocument?: DocumentFiles['readDocument'];
  writeDocument?: DocumentFiles['writeDocument'];
  /** Stops and starts the crash-recovery snapshots, for a benchmark's figure without them. */
  pauseSnapshots?(paused: boolean): void;
}

declare global {
  interface Window {
    __tolvaneTest?: TestHook;
  }
}

export function installTestHook(
  target: Window = window,
  files?: DocumentFiles,
  snapshots?: { setPaused(paused: boolean): void },
): void {
  if (target.navigator.webdriver !== true) return;
  target.__tolvaneTest = {
    editorView: (element) => (element instanceof HTMLElement ? EditorView.findFromDOM(element) : null),
    ...(files && {
      readDocument: (path, encoding) => files.readDocument(path, encoding),
      writeDocument: (path, text, form) => files.writeDocument(path, text, form),
    }),
    ...(snapshots && { pauseSnapshots: (paused: boolean) => snapshots.setPaused(paused) }),
  };
}
