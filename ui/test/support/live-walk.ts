/// <reference types="node" />
// The live preview's walk table (tests/e2e/fixtures/live/walk.json) and the
// decorations of one of its rows, built over the whole text with the cursor
// at "‸": shared by the tests that read the decorations without a browser.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { EditorSelection, EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown } from '@codemirror/lang-markdown';
import { GFM } from '@lezer/markdown';
import { buildDecorations, type LiveContext } from '../../src/editor/live-preview/decorations';

export function walkRows<Row>(): Row[] {
  return JSON.parse(readFileSync(path.join(__dirname, '../../../tests/e2e/fixtures/live/walk.json'), 'utf8')) as Row[];
}

export function rowDecorations(marked: string, extra: Partial<LiveContext> = {}) {
  const at = marked.indexOf('‸');
  const text = marked.slice(0, at) + marked.slice(at + 1);
  const state = EditorState.create({
    doc: text,
    selection: EditorSelection.cursor(at),
    extensions: markdown({ extensions: GFM }),
  });
  ensureSyntaxTree(state, state.doc.length, 5000);
  const set = buildDecorations(state, [{ from: 0, to: state.doc.length }], {
    baseDir: '/docs',
    imageUrl: (url) => url,
    ...extra,
  });
  return { state, set };
}
