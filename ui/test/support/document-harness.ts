/// <reference types="node" />
// A document store wired the way the workspace wires it, over the file
// stand-in: editors are plain texts by document id, filled from the store's
// loaded text and reporting every change through applyEdit, as mounted
// editors do; the unsaved-changes answers are queued by the test.

import { defaultPrefs } from '../../src/app/prefs';
import { promises as fs } from 'node:fs';
import { createDocumentStore, type DocumentStore, type UnsavedChoice } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import type { Prefs } from '../../src/app/prefs';
import { createFsPlatform, type FsPlatform } from './fs-platform';

export interface Harness {
  platform: FsPlatform;
  prefs: Prefs;
  store: DocumentStore;
  /** Callback log: "changed", "saved:<id>", "closed:<id>". */
  events: string[];
  /** Names the unsaved-changes prompt was shown with. */
  asked: string[];
  /** Answers of the next unsaved-changes prompts; a promise keeps its prompt open. */
  answers: Array<UnsavedChoice | Promise<UnsavedChoice>>;
  editors: Map<string, string>;
  /** Gives the document an editor holding its loaded text, as the workspace does. */
  mount(doc: DocumentRecord): void;
  /** Replaces the document's editor text, as typing does. */
  type(doc: DocumentRecord, text: string): void;
  changes(): number;
  write(name: string, content: string | Buffer): Promise<string>;
  dispose(): Promise<void>;
}

export function freshPrefs(): Prefs {
  return defaultPrefs(false);
}

export async function createHarness(opts: { isMobile?: boolean } = {}): Promise<Harness> {
  const platform = await createFsPlatform(opts);
  const prefs = freshPrefs();
  const events: string[] = [];
  const asked: string[] = [];
  const answers: Array<UnsavedChoice | Promise<UnsavedChoice>> = [];
  const editors = new Map<string, string>();
  const store = createDocumentStore({
    platform,
    prefs,
    getEditorText: (id) => editors.get(id) ?? null,
    dialogs: {
      async confirmUnsaved(name) {
        asked.push(name);
        const answer = answers.shift();
        if (!answer) throw new Error(`unexpected unsaved-changes prompt for ${name}`);
        return answer;
      },
    },
    onSaved: (doc) => events.push(`saved:${doc.id}`),
    onClosed: (id) => events.push(`closed:${id}`),
    onChanged: () => events.push('changed'),
  });
  return {
    platform,
    prefs,
    store,
    events,
    asked,
    answers,
    editors,
    mount(doc) {
      const text = store.loadedText(doc.id) ?? '';
      editors.set(doc.id, text);
      store.applyEdit(doc.id, text, true);
    },
    type(doc, text) {
      editors.set(doc.id, text);
      store.applyEdit(doc.id, text, true);
    },
    changes: () => events.filter((e) => e === 'changed').length,
    async write(name, content) {
      const path = platform.file(name);
      await fs.writeFile(path, content);
      return path;
    },
    dispose: () => platform.dispose(),
  };
}
