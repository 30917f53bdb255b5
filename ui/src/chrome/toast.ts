// The one shared toast. A newer message replaces the current one at once and
// gets the full duration of its own.

export const TOAST_MS = 2000;

let toast: HTMLDivElement | null = null;
let hideTimer: ReturnType<typeof setTimeout> | null = null;

function toastElement(): HTMLDivElement {
  // Recreated when something removed it from the page (a test, a body rebuild).
  if (!toast || !toast.isConnected) {
    toast = document.createElement('div');
    toast.className = 'ne-toast';
    toast.setAttribute('role', 'status');
    toast.setAttribute('aria-live', 'polite');
    document.body.appendChild(toast);
  }
  return toast;
}

export function showToast(text: string, durationMs: number = TOAST_MS): void {
  const el = toastElement();
  el.textContent = text;
  el.classList.add('ne-toast-visible');
  if (hideTimer !== null) clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    hideTimer = null;
    el.textContent = '';
    el.classList.remove('ne-toast-visible');
  }, durationMs);
}
