// Small element builders shared by the shell's parts.

export type Attrs = Record<string, string>;

export function el<K extends keyof HTMLElementTagNameMap>(
  doc: Document,
  tag: K,
  className: string,
  attrs: Attrs = {},
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  for (const [name, value] of Object.entries(attrs)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

export function button(doc: Document, className: string, attrs: Attrs = {}, text?: string): HTMLButtonElement {
  const b = el(doc, 'button', className, attrs, text);
  b.type = 'button';
  return b;
}

export function iconButton(doc: Document, className: string, label: string, text?: string): HTMLButtonElement {
  return button(doc, `ne-icon-btn ${className}`, { 'aria-label': label, title: label }, text);
}

export function setLabel(b: HTMLElement, label: string): void {
  b.setAttribute('aria-label', label);
  b.setAttribute('title', label);
}

/** A press on a button that opens the palette leaves the focus where it is. */
export const keepFocus = (event: Event) => event.preventDefault();

/** Sets the text and hides the element while the text is empty. */
export function setText(node: HTMLElement, text: string): void {
  node.textContent = text;
  node.hidden = text === '';
}
