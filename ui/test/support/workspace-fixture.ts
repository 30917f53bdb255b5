/// <reference types="node" />
// A workspace wired as start-up wires it: the real document store over files
// in a temporary folder, the real window chrome and real editors. Toasts and
// the chrome's tab-strip updates are recorded for the tests to read.

import { defaultPrefs } from '../../src/app/prefs';
import './jsdom-layout';
import { promises as fs } from 'node:fs';
import { createDocumentStore, type DocumentStore } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import type { Prefs } from '../../src/app/prefs';
import { createWorkspace, type Workspace, type WorkspaceChrome } from '../../src/app/workspace';
import { createShell, type Shell } from '../../src/chrome/shell';
import { createWordCounter } from '../../src/editor/word-counter';
import { createFsPlatform, type FsPlatform } from './fs-platform';

export interface WorkspaceFixture {
  platform: FsPlatform;
  prefs: Prefs;
  docs: DocumentStore;
  shell: Shell;
  ws: Workspace;
  toasts: string[];
  /** Every setTabs call: the tab ids and dirty flags, and the active id. */
  tabUpdates: string[];
  editorArea: HTMLElement;
  readScroller: HTMLElement;
  readOnlyBadge: HTMLElement;
  /** Writes a file into the fixture's folder and opens it. */
  open(name: string, content: string): Promise<DocumentRecord>;
  dispose(): Promise<void>;
}

export function testPrefs(): Prefs {
  return defaultPrefs(false);
}

export async function createWorkspaceFixture(): Promise<WorkspaceFixture> {
  document.body.innerHTML = '<div id="app"></div>';
  const root = document.getElementById('app') as HTMLElement;
  const platform = await createFsPlatform();
  const prefs = testPrefs();
  const toasts: string[] = [];
  const tabUpdates: string[] = [];
  let ws: Workspace | null = null;

  const docs = createDocumentStore({
    platform,
    prefs,
    getEditorText: (id) => ws?.editorText(id) ?? null,
    textSaved: (id) => ws?.textSaved(id) ?? false,
    onSaved: (doc) => ws?.formSaved(doc),
    dialogs: { confirmUnsaved: () => 'discard' },
    onChanged: () => ws?.refreshWorkspace(),
  });
  const shell = createShell({ root, docs, prefs, platform, onCommand: () => {} });
  const chrome: WorkspaceChrome = {
    ...shell,
    setTabs(tabs, activeId) {
      tabUpdates.push(tabs.map((t) => `${t.id}${t.dirty ? '*' : ''}`).join(',') + `#${activeId ?? ''}`);
      shell.setTabs(tabs, activeId);
    },
  };
  const editorArea = shell.element.querySelector('.ne-editor-area') as HTMLElement;
  const readScroller = document.createElement('div');
  readScroller.className = 'ne-read-scroller';
  readScroller.hidden = true;
  editorArea.append(readScroller);
  const readOnlyBadge = document.createElement('span');
  readOnlyBadge.className = 'ne-status ne-readonly';
  readOnlyBadge.hidden = true;
  shell.element.querySelector('.ne-statusbar')?.append(readOnlyBadge);

  ws = createWorkspace({
    docs,
    prefs,
    platform,
    chrome,
    editorArea,
    readScroller,
    readOnlyBadge,
    showToast: (text) => toasts.push(text),
    wordCounter: createWordCounter(),
    resolvedTheme: () => 'night',
    afterEdit: (id) => {
      const doc = docs.getAll().find((d) => d.id === id);
      if (doc?.dirty) ws?.checkLiveSize(doc);
    },
  });

  return {
    platform,
    prefs,
    docs,
    shell,
    ws,
    toasts,
    tabUpdates,
    editorArea,
    readScroller,
    readOnlyBadge,
    async open(name, content) {
      const path = platform.file(name);
      await fs.writeFile(path, content);
      return docs.open(path);
    },
    async dispose() {
      for (const editor of ws?.allEditors() ?? []) editor.destroy();
      await platform.dispose();
    },
  };
}

/**
 * A Markdown text of exactly `length` characters: short paragraphs, as real
 * documents have (one huge paragraph would be parsed as a single block).
 */
export function markdownOfLength(length: number): string {
  const paragraph = 'x'.repeat(98) + '\n\n';
  return paragraph.repeat(Math.floor(length / 100)) + 'y'.repeat(length % 100);
}
