// The new-file sheet: the top bar's "+" button and the small menu it opens
// (open a file, new file). Outside presses and Escape close it.

import { strings } from '../../base/strings';
import { button, el, iconButton } from './dom';

export interface NewFileSheet {
  /** The top bar's button that opens and closes the sheet. */
  button: HTMLButtonElement;
  /** The sheet itself, placed in the body. */
  sheet: HTMLElement;
  close(): void;
}

export function createNewFileSheet(doc: Document, onCommand: (id: string) => void): NewFileSheet {
  const t = strings.chrome;
  const newFileButton = iconButton(doc, 'ne-newfile', t.newOrOpen, '+');
  newFileButton.setAttribute('aria-haspopup', 'menu');
  newFileButton.setAttribute('aria-expanded', 'false');
  newFileButton.setAttribute('aria-controls', 'ne-newsheet');
  const sheet = el(doc, 'div', 'ne-newsheet', { id: 'ne-newsheet', role: 'menu', 'aria-label': t.newOrOpen });
  sheet.hidden = true;
  const sheetOpen = button(doc, 'ne-newsheet-item ne-newsheet-primary', { role: 'menuitem' }, t.openFile);
  const sheetNew = button(doc, 'ne-newsheet-item', { role: 'menuitem' }, t.newFile);
  sheet.append(sheetOpen, sheetNew);

  let sheetIsOpen = false;

  function onSheetPointer(event: Event): void {
    const target = event.target as Node | null;
    if (target && (sheet.contains(target) || newFileButton.contains(target))) return;
    closeSheet();
  }

  function onSheetKey(event: KeyboardEvent): void {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    closeSheet();
    newFileButton.focus();
  }

  function openSheet(): void {
    if (sheetIsOpen) return;
    sheetIsOpen = true;
    sheet.hidden = false;
    newFileButton.setAttribute('aria-expanded', 'true');
    doc.addEventListener('mousedown', onSheetPointer, true);
    doc.addEventListener('keydown', onSheetKey, true);
    sheetOpen.focus();
  }

  function closeSheet(): void {
    if (!sheetIsOpen) return;
    sheetIsOpen = false;
    sheet.hidden = true;
    newFileButton.setAttribute('aria-expanded', 'false');
    doc.removeEventListener('mousedown', onSheetPointer, true);
    doc.removeEventListener('keydown', onSheetKey, true);
  }

  newFileButton.addEventListener('click', () => (sheetIsOpen ? closeSheet() : openSheet()));
  for (const [item, id] of [
    [sheetOpen, 'file.open'],
    [sheetNew, 'file.new'],
  ] as const) {
    item.addEventListener('click', () => {
      closeSheet();
      onCommand(id);
    });
  }

  return { button: newFileButton, sheet, close: closeSheet };
}
