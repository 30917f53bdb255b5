// What replaces markup in the live preview. Widgets that compare equal keep
// their page elements, so a picture is not fetched again while the text
// around it changes.

import { WidgetType, type EditorView } from '@codemirror/view';
import { strings } from '../../base/strings';
import { toggleTaskAt } from './tasks';

/** Words the widgets show or announce; the workspace has no say in these. */
export const widgetLabels = { toggleTask: strings.editor.toggleTask };

function chip(alt: string, source: string): HTMLElement {
  const el = document.createElement('span');
  el.className = 'ne-md-image-chip';
  el.textContent = alt.trim() ? alt : source;
  return el;
}

export class ImageWidget extends WidgetType {
  /**
   * `source` is the resolved address; `load` is where the page fetches it
   * from (the desktop host serves file: addresses under its own route);
   * `written` is the source as the text has it, which the chip shows when
   * there is no alt text (a whole file: URL says less than img/a.png).
   */
  constructor(
    readonly source: string,
    readonly alt: string,
    readonly load: string = source,
    readonly written: string = source,
  ) {
    super();
  }

  eq(other: ImageWidget): boolean {
    return other.source === this.source && other.alt === this.alt && other.written === this.written;
  }

  toDOM(): HTMLElement {
    const wrap = document.createElement('span');
    wrap.className = 'ne-md-image';
    wrap.dataset.placeholder = 'false';
    wrap.title = this.source;
    const img = document.createElement('img');
    img.className = 'ne-md-image-img';
    img.alt = this.alt;
    img.loading = 'lazy';
    const label = chip(this.alt, this.written);
    img.addEventListener('load', () => {
      label.hidden = true;
    });
    img.addEventListener('error', () => {
      img.remove();
      label.hidden = false;
      wrap.dataset.placeholder = 'true';
    });
    img.src = this.load;
    wrap.append(img, label);
    return wrap;
  }
}

export class ImagePlaceholderWidget extends WidgetType {
  constructor(
    readonly source: string,
    readonly alt: string,
  ) {
    super();
  }

  eq(other: ImagePlaceholderWidget): boolean {
    return other.source === this.source && other.alt === this.alt;
  }

  toDOM(): HTMLElement {
    const wrap = document.createElement('span');
    wrap.className = 'ne-md-image';
    wrap.dataset.placeholder = 'true';
    wrap.title = this.source;
    wrap.append(chip(this.alt, this.source));
    return wrap;
  }
}

export class TaskCheckboxWidget extends WidgetType {
  constructor(
    readonly checked: boolean,
    readonly pos: number,
  ) {
    super();
  }

  eq(other: TaskCheckboxWidget): boolean {
    return other.checked === this.checked && other.pos === this.pos;
  }

  toDOM(view: EditorView): HTMLElement {
    const wrap = document.createElement('span');
    wrap.className = 'ne-md-task';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.className = 'ne-md-task-input';
    box.checked = this.checked;
    box.setAttribute('aria-label', widgetLabels.toggleTask);
    // The text decides the state: the click becomes an edit, and the rebuilt
    // widget shows what the text now says.
    box.addEventListener('click', (event) => {
      event.preventDefault();
      if (view.state.readOnly) return;
      const change = toggleTaskAt(view.state, view.posAtDOM(wrap));
      if (change) view.dispatch({ changes: change, userEvent: 'input' });
      // The keys (Ctrl+Z first) go on to the text, not to the box.
      view.focus();
    });
    wrap.append(box);
    return wrap;
  }

  ignoreEvent(): boolean {
    return true;
  }
}

export class RuleWidget extends WidgetType {
  eq(): boolean {
    return true;
  }

  toDOM(): HTMLElement {
    const el = document.createElement('span');
    el.className = 'ne-md-hr';
    el.setAttribute('role', 'separator');
    return el;
  }
}
