// Pictures put into a Markdown document: a PNG pasted from the clipboard or
// picture files dropped on the window are saved by the host as new files in
// the picture folder beside the document, and a link to each goes in at the
// caret with its alt text's place selected, so typing fills it.
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { strings } from '../base/strings';
import type { DocumentRecord } from '../base/types';
import { baseName, errorText, folderOf } from '../base/names';
import { droppedPictureName, isPicturePath, pastedPictureName, pictureLink } from '../base/picture-names';
import type { HostBridge } from './bridge';

export interface PictureInsertOptions {
  bridge: Pick<HostBridge, 'invoke'>;
  /** The folder setting, read at each insert. */
  folder(): string;
  /** The active document and its editor, when it is Markdown with its text on screen. */
  target(): { doc: DocumentRecord; view: EditorView } | null;
  /** Saves the active document (asking for a place when it has none). */
  saveActive(): Promise<void>;
  toast(text: string): void;
  now?(): Date;
}

export interface PictureInsert {
  /** Inserts the clipboard's picture; false when it holds none. */
  pasteFromClipboard(): Promise<boolean>;
  /** Inserts the dropped picture files; answers the paths left to open. */
  dropFiles(paths: readonly string[]): Promise<string[]>;
}

type Source = { data: string; name: string } | { source: string; name: string };

export function createPictureInsert(options: PictureInsertOptions): PictureInsert {
  const t = strings.pictures;

  // The folder the pictures go into; an untitled document is saved first.
  async function placeFor(doc: DocumentRecord): Promise<{ folder: string; path: string } | null> {
    let path = doc.path;
    if (!path) {
      await options.saveActive();
      const saved = options.target()?.doc;
      path = saved?.id === doc.id ? saved.path : null;
      if (!path) {
        options.toast(t.needsPlace);
        return null;
      }
    }
    const dir = folderOf(path);
    if (dir === null) return null;
    const sub = options.folder();
    return { folder: sub ? `${dir === '/' ? '' : dir}/${sub}` : dir, path };
  }

  async function insert(sources: ((documentPath: string) => Source)[]): Promise<boolean> {
    const target = options.target();
    if (!target) return false;
    const place = await placeFor(target.doc);
    if (place === null) return true;
    const { folder } = place;
    const links: string[] = [];
    for (const next of sources) {
      try {
        const source = next(place.path);
        const saved = await options.bridge.invoke<{ name: string }>('picture.save', { folder, ...source });
        links.push(pictureLink(options.folder(), saved.name));
      } catch (err) {
        options.toast(t.notSaved(errorText(err)));
      }
    }
    if (links.length === 0) return true;
    // The editor may have changed while the host wrote: the caret is taken now.
    const view = options.target()?.view;
    if (!view || view !== target.view) return true;
    const text = links.join('\n');
    const { from, to } = view.state.selection.main;
    view.dispatch({
      changes: { from, to, insert: text },
      selection: EditorSelection.cursor(from + 2),
      userEvent: 'input.paste',
      scrollIntoView: true,
    });
    view.focus();
    return true;
  }

  return {
    async pasteFromClipboard() {
      const target = options.target();
      if (!target) return false;
      const held = await options.bridge.invoke<{ data: string } | null>('clipboard.readPicture');
      if (!held?.data) return false;
      // Named after the document as saved: an untitled one gets its name first.
      const now = options.now ?? (() => new Date());
      return insert([(documentPath) => ({ data: held.data, name: pastedPictureName(baseName(documentPath), now()) })]);
    },
    async dropFiles(paths) {
      const pictures = paths.filter(isPicturePath);
      if (pictures.length === 0 || !options.target()) return [...paths];
      await insert(pictures.map((path) => () => ({ source: path, name: droppedPictureName(path) })));
      return paths.filter((path) => !isPicturePath(path));
    },
  };
}

/**
 * Ctrl+V of a picture. WebKitGTK's paste event lists no types and carries no
 * picture (measured: types and items empty, image/png read as ''), though
 * getData('text/plain') gives the text; so a paste without text asks the host
 * for the clipboard's PNG, and one with text stays the editor's own.
 */
export function installPicturePaste(area: HTMLElement, pictures: PictureInsert, wanted: () => boolean): void {
  area.addEventListener(
    'paste',
    (event) => {
      if (event.clipboardData && event.clipboardData.getData('text/plain') !== '') return;
      if (!wanted()) return;
      event.preventDefault();
      event.stopPropagation();
      void pictures.pasteFromClipboard();
    },
    true,
  );
}
