// The live preview as editor extensions: the decoration plugin with its
// Command/Control-click handler, and the two configuration values it reads
// (the document's folder and the opener).

import { Facet, StateEffect, type Extension } from '@codemirror/state';
import { EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { syntaxTree } from '@codemirror/language';
import { buildDecorations, type LiveContext } from './decorations';
import { linkUrlAt } from './links';
import { typesetter } from './math';

export interface LivePreviewOptions {
  /** The document's folder, against which relative image sources resolve; null without one. */
  baseDir: string | null;
  /** Opens a web or mail link with the system. */
  openExternal: (url: string) => void;
  /**
   * Maps a resolved image address to the one the page loads (the desktop
   * host serves file: pictures under its own route); as is when absent.
   */
  imageUrl?: (resolved: string) => string;
  /**
   * Assistive technology reads the editor: hidden markup stays in the
   * accessibility tree (out of sight only), so the text read and the caret
   * reported are the document's.
   */
  accessible?: boolean;
  /** Formulas are typeset (the math setting). */
  math?: boolean;
}

const last = <T>(values: readonly T[]): T | null => (values.length ? values[values.length - 1]! : null);

/** The document's folder as the plugin sees it. */
export const liveBaseDir = Facet.define<string | null, string | null>({ combine: last });
/** Where a link goes when it is Command- or Control-clicked. */
export const liveOpener = Facet.define<(url: string) => void, ((url: string) => void) | null>({ combine: last });
const liveAccessible = Facet.define<boolean, boolean>({ combine: (values) => values.some(Boolean) });
/** Whether formulas are typeset. */
const liveMath = Facet.define<boolean, boolean>({ combine: (values) => values.some(Boolean) });
// KaTeX has come in: the decorations are built again with it.
const typesetterLoaded = StateEffect.define<null>();

const liveImageUrl = Facet.define<(resolved: string) => string, ((resolved: string) => string) | null>({
  combine: last,
});

function contextOf(view: EditorView): LiveContext {
  // Asked for only once a formula may be on screen, so a document without
  // math never loads KaTeX.
  // While assistive technology reads, formulas stay as written, as other widgets do.
  const accessible = view.state.facet(liveAccessible);
  const wantsMath =
    !accessible && view.state.facet(liveMath) && view.visibleRanges.some(({ from, to }) => mayHoldMath(view, from, to));
  return {
    baseDir: view.state.facet(liveBaseDir),
    imageUrl: view.state.facet(liveImageUrl) ?? ((url) => url),
    accessible,
    katex: wantsMath ? typesetter(() => rebuild(view)) : null,
  };
}

function rebuild(view: EditorView): void {
  // The view may have closed meanwhile.
  if (view.dom.isConnected) view.dispatch({ effects: typesetterLoaded.of(null) });
}

function mayHoldMath(view: EditorView, from: number, to: number): boolean {
  return view.state.doc.sliceString(from, to).includes('$');
}

const livePreviewPlugin = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;

    constructor(view: EditorView) {
      this.decorations = buildDecorations(view.state, view.visibleRanges, contextOf(view));
    }

    update(update: ViewUpdate): void {
      if (
        update.docChanged ||
        update.viewportChanged ||
        update.selectionSet ||
        syntaxTree(update.startState) !== syntaxTree(update.state) ||
        update.startState.facet(liveBaseDir) !== update.state.facet(liveBaseDir) ||
        update.startState.facet(liveMath) !== update.state.facet(liveMath) ||
        update.transactions.some((tr) => tr.effects.some((e) => e.is(typesetterLoaded)))
      ) {
        this.decorations = buildDecorations(update.state, update.view.visibleRanges, contextOf(update.view));
      }
    }
  },
  {
    decorations: (plugin) => plugin.decorations,
    eventHandlers: {
      mousedown(event: MouseEvent, view: EditorView) {
        if (!event.metaKey && !event.ctrlKey) return false;
        const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
        if (pos === null) return false;
        const url = linkUrlAt(view.state, pos);
        const open = view.state.facet(liveOpener);
        if (!url || !open) return false;
        event.preventDefault();
        open(url);
        return true;
      },
    },
  },
);

/** The plugin, the folder and the opener (and the image route when given). */
export function livePreviewExtension(options: LivePreviewOptions): Extension[] {
  const extensions: Extension[] = [
    livePreviewPlugin,
    liveBaseDir.of(options.baseDir),
    liveOpener.of(options.openExternal),
    liveMath.of(options.math === true),
  ];
  if (options.imageUrl) extensions.push(liveImageUrl.of(options.imageUrl));
  if (options.accessible) extensions.push(liveAccessible.of(true));
  return extensions;
}
