/// <reference types="node" />
// The flows wired as start-up wires them: the real document store over files
// in a temporary folder, the real workspace with real editors in the real
// chrome, the real snapshot store over an in-memory key-value store. Only the
// host's bridge is scripted: every call is recorded, and the answers of the
// dialogs are queued by the test (a promise keeps its dialog open).

import { defaultPrefs } from '../../src/app/prefs';
import './jsdom-layout';
import { promises as fs } from 'node:fs';
import type { HostBridge } from '../../src/app/bridge';
import { createDocumentStore, type DocumentStore } from '../../src/app/documents';
import { createFlows, type Flows } from '../../src/app/flows';
import { createKvVault } from '../../src/app/snapshot-vault';
import { createSnapshotStore, type SnapshotStore } from '../../src/app/snapshots';
import type { DocumentRecord } from '../../src/base/types';
import type { Notice } from '../../src/chrome/notice-bar';
import type { Prefs } from '../../src/app/prefs';
import { createWorkspace, type Workspace } from '../../src/app/workspace';
import { createShell, type Shell } from '../../src/chrome/shell';
import { createWordCounter } from '../../src/editor/word-counter';
import { MemoryStore } from './snapshots-memory-store';
import { createFsPlatform, type FsPlatform } from './fs-platform';

export interface BridgeCall {
  name: string;
  args: Record<string, unknown> | undefined;
}

export interface ScriptedBridge extends HostBridge {
  calls: BridgeCall[];
  /** Answers by operation name, taken in order; a missing answer is a test failure. */
  answers: Map<string, Array<unknown | Promise<unknown>>>;
  answer(name: string, ...values: Array<unknown | Promise<unknown>>): void;
  names(): string[];
}

export function scriptedBridge(): ScriptedBridge {
  const calls: BridgeCall[] = [];
  const answers = new Map<string, Array<unknown | Promise<unknown>>>();
  return {
    calls,
    answers,
    answer(name, ...values) {
      answers.set(name, [...(answers.get(name) ?? []), ...values]);
    },
    names: () => calls.map((c) => c.name),
    async invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
      calls.push({ name, args });
      if (name === 'quit_app') return null as T;
      const queue = answers.get(name);
      if (!queue || queue.length === 0) throw new Error(`unexpected ${name}: ${JSON.stringify(args)}`);
      const value = await queue.shift();
      if (value instanceof Error) throw value.message;
      return value as T;
    },
    async listen() {
      return () => {};
    },
  };
}

export interface FlowsFixture {
  platform: FsPlatform;
  prefs: Prefs;
  docs: DocumentStore;
  ws: Workspace;
  shell: Shell;
  flows: Flows;
  snapshots: SnapshotStore;
  /** The snapshot store's key-value store. */
  kv: MemoryStore;
  /** Null for the browser setting. */
  bridge: ScriptedBridge | null;
  toasts: string[];
  /** Texts of the page's confirm boxes, and their queued answers. */
  confirms: string[];
  confirmAnswers: boolean[];
  /** Writes a file into the fixture's folder; gives its path. */
  write(name: string, content: string | Buffer): Promise<string>;
  /** Writes a file and opens it through the flows. */
  open(name: string, content: string): Promise<DocumentRecord>;
  /** Types at the end of the document's editor, as a key press does. */
  type(doc: DocumentRecord, text: string): void;
  text(doc: DocumentRecord): string | null;
  /** The notice shown over the active document, as the flows last showed it. */
  notice(): Notice | null;
  ids(): string[];
  dispose(): Promise<void>;
}

export function flowPrefs(): Prefs {
  return defaultPrefs(false);
}

export async function createFlowsFixture(opts: { browser?: boolean; isMobile?: boolean } = {}): Promise<FlowsFixture> {
  document.body.innerHTML = '<div id="app"></div>';
  const root = document.getElementById('app') as HTMLElement;
  const platform = await createFsPlatform({ isMobile: opts.isMobile });
  const prefs = flowPrefs();
  const toasts: string[] = [];
  const confirms: string[] = [];
  const confirmAnswers: boolean[] = [];
  const bridge = opts.browser ? null : scriptedBridge();
  const kv = new MemoryStore();
  const snapshots = createSnapshotStore({
    vault: createKvVault(kv, 'now'),
    legacy: { kv, stat: (path) => platform.statDocument(path) },
  });
  let ws: Workspace | null = null;
  let flows: Flows | null = null;
  let notice: Notice | null = null;

  const docs = createDocumentStore({
    platform,
    prefs,
    getEditorText: (id) => ws?.editorText(id) ?? null,
    dialogs: { confirmUnsaved: (name) => flows!.confirmUnsaved(name) },
    onSaved: (doc) => flows?.documentSaved(doc.id),
    onClosed: (id) => flows?.documentClosed(id),
    onChanged: () => {
      ws?.refreshWorkspace();
      flows?.refreshNotice();
    },
    busy: (text) => shell.trackBusy(text),
  });
  const shell = createShell({ root, docs, prefs, platform, onCommand: () => {} });
  const editorArea = shell.element.querySelector('.ne-editor-area') as HTMLElement;
  const readScroller = document.createElement('div');
  readScroller.hidden = true;
  editorArea.append(readScroller);
  const workspace = createWorkspace({
    docs,
    prefs,
    platform,
    chrome: shell,
    editorArea,
    readScroller,
    showToast: (text) => toasts.push(text),
    wordCounter: createWordCounter(),
    resolvedTheme: () => 'night',
    afterEdit: (id) => flows?.afterEdit(id),
    onDocChanges: (id, before, changes, after) => snapshots.edited(id, before, changes, after),
  });
  ws = workspace;
  const created = createFlows({
    platform,
    prefs,
    docs,
    workspace,
    shell,
    snapshots,
    bridge,
    toast: (text) => toasts.push(text),
    showNotice: (shown) => (notice = shown),
    confirm: (text) => {
      confirms.push(text);
      const answer = confirmAnswers.shift();
      if (answer === undefined) throw new Error(`unexpected confirm: ${text}`);
      return answer;
    },
  });
  flows = created;

  const write = async (name: string, content: string | Buffer) => {
    const path = platform.file(name);
    await fs.writeFile(path, content);
    return path;
  };

  return {
    platform,
    prefs,
    docs,
    ws: workspace,
    shell,
    flows: created,
    snapshots,
    kv,
    bridge,
    toasts,
    confirms,
    confirmAnswers,
    write,
    async open(name, content) {
      const path = await write(name, content);
      await created.openPath(path);
      const doc = docs.getAll().find((d) => d.path === path);
      if (!doc) throw new Error(`${name} did not open: ${toasts.join(' | ')}`);
      return doc;
    },
    type(doc, text) {
      const editor = workspace.editorFor(doc.id) ?? workspace.mountEditor(doc);
      const end = editor.view.state.doc.length;
      editor.view.dispatch({ changes: { from: end, insert: text } });
    },
    text: (doc) => workspace.editorText(doc.id),
    notice: () => notice,
    ids: () => docs.getAll().map((d) => d.id),
    async dispose() {
      for (const editor of workspace.allEditors()) editor.destroy();
      await platform.dispose();
      document.body.innerHTML = '';
    },
  };
}
