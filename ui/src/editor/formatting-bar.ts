// The formatting bar of phone-sized screens: one button per Markdown
// transform, then Undo and Redo. Buttons never take the focus, so the
// editor keeps its caret and selection (and the on-screen keyboard stays up).
import { redo, undo } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { strings } from '../base/strings';
import { applyTransform, formatTransforms, type FormatTransform } from './formatting';

interface FormattingBarOptions {
  /** In button order. */
  transforms: readonly FormatTransform[];
  onTransform(transform: FormatTransform): void;
  onUndo(): void;
  onRedo(): void;
}

function buildFormattingBar(options: FormattingBarOptions, doc: Document): HTMLElement {
  const bar = doc.createElement('div');
  bar.className = 'ne-formatting-buttons';
  const add = (glyph: string, label: string, run: () => void) => {
    const b = doc.createElement('button');
    b.type = 'button';
    b.className = 'ne-formatting-button';
    b.textContent = glyph;
    b.setAttribute('aria-label', label);
    b.title = label;
    b.addEventListener('mousedown', (event) => event.preventDefault());
    b.addEventListener('click', run);
    bar.appendChild(b);
  };
  for (const transform of options.transforms)
    add(transform.glyph, transform.label, () => options.onTransform(transform));
  add('\u21b6', strings.chrome.undo, () => options.onUndo());
  add('\u21b7', strings.chrome.redo, () => options.onRedo());
  return bar;
}

/**
 * The bar over the active editor: formatting, Undo and Redo. It shows only
 * beside Markdown outside Read, so a transform needs no gate and no mode switch.
 */
export function mountFormattingBar(
  container: HTMLElement,
  activeEditor: () => { view: EditorView; focus(): void } | null,
): void {
  const onEditor = (run: (view: EditorView) => boolean) => () => {
    const editor = activeEditor();
    if (!editor) return;
    run(editor.view);
    editor.focus();
  };
  container.appendChild(
    buildFormattingBar(
      {
        transforms: formatTransforms,
        onTransform: (transform) => applyTransform(activeEditor()?.view, transform),
        onUndo: onEditor(undo),
        onRedo: onEditor(redo),
      },
      container.ownerDocument,
    ),
  );
}
