// A bar across the top of the document's view that says something about
// its file and offers what can be done about it (Reload, Keep Mine, ...).
// It never takes the focus: typing goes on in the editor below while it
// shows, and it stays until an action or the document's state ends it.

import { announce } from './announcer';

export interface NoticeAction {
  label: string;
  run(): void;
}

export interface Notice {
  text: string;
  actions: readonly NoticeAction[];
}

export interface NoticeBar {
  readonly element: HTMLElement;
  /** Shows a notice in place of the one shown, or hides the bar for null. */
  show(notice: Notice | null): void;
}

export function createNoticeBar(area: HTMLElement, label: string): NoticeBar {
  const element = document.createElement('div');
  element.className = 'ne-file-notice';
  // A labelled group: its text is said through the announcer when it shows.
  element.setAttribute('role', 'group');
  element.setAttribute('aria-label', label);
  element.hidden = true;
  const text = document.createElement('span');
  text.className = 'ne-file-notice-text';
  const actions = document.createElement('span');
  actions.className = 'ne-file-notice-actions';
  element.append(text, actions);
  area.prepend(element);
  let shown: Notice | null = null;

  function show(notice: Notice | null): void {
    if (notice === shown) return;
    shown = notice;
    element.hidden = notice === null;
    if (notice) area.dataset.fileNotice = 'true';
    else delete area.dataset.fileNotice;
    if (!notice) return;
    text.textContent = notice.text;
    text.title = notice.text;
    announce(notice.text, 'assertive');
    actions.replaceChildren(
      ...notice.actions.map((action, i) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = i === 0 ? 'ne-btn ne-btn-primary' : 'ne-btn';
        button.textContent = action.label;
        // A click must not move the focus out of the editor being typed in.
        button.addEventListener('mousedown', (event) => event.preventDefault());
        button.addEventListener('click', () => action.run());
        return button;
      }),
    );
  }

  return { element, show };
}
