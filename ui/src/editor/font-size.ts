// The editor font size: its bounds, shared by the preferences and pinch
// zoom, and the size set on the editors.

export const MIN_FONT_SIZE = 11;
export const MAX_FONT_SIZE = 24;

export function clampFontSize(size: number): number {
  return Math.min(MAX_FONT_SIZE, Math.max(MIN_FONT_SIZE, size));
}

/**
 * Sets the editor font size as the style variable the style sheet reads. The
 * editors measure their lines again: CodeMirror sees no resize when only
 * the font changes, and its gutter would keep the old line heights.
 */
export function setEditorFontSize(
  editorArea: HTMLElement,
  size: number,
  editors: readonly { view: { requestMeasure(): void } }[] = [],
): void {
  editorArea.style.setProperty('--ne-editor-font-size', `${size}px`);
  for (const editor of editors) editor.view.requestMeasure();
}

/**
 * Sets the editors' font family in front of the style sheet's own stack,
 * which stays behind it for characters the family lacks; empty for that
 * stack alone. The name is one the preferences accept (letters, digits,
 * spaces, dots and dashes), so quoting it is enough.
 */
export function setEditorFontFamily(
  editorArea: HTMLElement,
  family: string,
  editors: readonly { view: { requestMeasure(): void } }[] = [],
): void {
  if (family) editorArea.style.setProperty('--ne-editor-family', `"${family}", var(--ne-editor-font)`);
  else editorArea.style.removeProperty('--ne-editor-family');
  for (const editor of editors) editor.view.requestMeasure();
}
