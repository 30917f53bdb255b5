// The notice that the unsaved text is not safe from a crash (its snapshot
// cannot be written): it stays, unlike a toast, until a snapshot succeeds.

let notice: HTMLDivElement | null = null;

/** Shows the text, or takes the notice away with null. */
export function setProtectionNotice(text: string | null): void {
  if (text === null) {
    notice?.remove();
    notice = null;
    return;
  }
  if (!notice || !notice.isConnected) {
    notice = document.createElement('div');
    notice.className = 'ne-protection-notice';
    notice.setAttribute('role', 'alert');
    document.body.appendChild(notice);
  }
  notice.textContent = text;
}
