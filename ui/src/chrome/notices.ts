// Notices: messages that must be read, not glimpsed. Unlike the toast, each
// stays until the user dismisses it, several can be shown at once, and the
// text can be selected (a path to copy).

import { strings } from '../base/strings';

export interface NoticeContent {
  title: string;
  /** One line each, below the title. */
  lines?: readonly string[];
}

export interface Notice {
  close(): void;
}

export interface Notices {
  show(content: NoticeContent): Notice;
}

export function createNotices(doc: Document = document): Notices {
  let stack: HTMLElement | null = null;
  const container = (): HTMLElement => {
    if (!stack || !stack.isConnected) {
      stack = doc.createElement('div');
      stack.className = 'ne-notices';
      doc.body.appendChild(stack);
    }
    return stack;
  };

  return {
    show(content) {
      const box = doc.createElement('div');
      box.className = 'ne-notice';
      box.setAttribute('role', 'alert');
      const text = doc.createElement('div');
      text.className = 'ne-notice-text';
      const title = doc.createElement('p');
      title.className = 'ne-notice-title';
      title.textContent = content.title;
      text.appendChild(title);
      if (content.lines && content.lines.length > 0) {
        const list = doc.createElement('ul');
        for (const line of content.lines) {
          const item = doc.createElement('li');
          item.textContent = line;
          list.appendChild(item);
        }
        text.appendChild(list);
      }
      const close = doc.createElement('button');
      close.type = 'button';
      close.className = 'ne-notice-close';
      close.textContent = strings.notices.dismiss;
      const notice = { close: () => box.remove() };
      close.addEventListener('click', notice.close);
      box.append(text, close);
      container().appendChild(box);
      return notice;
    },
  };
}
