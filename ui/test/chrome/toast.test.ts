import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { showToast } from '../../src/chrome/toast';

const toasts = () => document.querySelectorAll<HTMLElement>('.ne-toast');
const visible = () => {
  const t = toasts()[0];
  return t && t.classList.contains('ne-toast-visible') ? t.textContent : null;
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe('toast', () => {
  it('lets a newer toast replace the current one at once with its own full 2 seconds', () => {
    showToast('Saved');
    expect(visible()).toBe('Saved');
    vi.advanceTimersByTime(1500);
    showToast('Word wrap on');
    expect(visible()).toBe('Word wrap on');
    // The first toast's timer would have fired here.
    vi.advanceTimersByTime(1999);
    expect(visible()).toBe('Word wrap on');
    vi.advanceTimersByTime(1);
    expect(visible()).toBeNull();
    expect(toasts()).toHaveLength(1);
    expect(toasts()[0].textContent).toBe('');
  });

  it('is one polite status element, made again when removed from the page', () => {
    showToast('one');
    const first = toasts()[0];
    expect(first.getAttribute('role')).toBe('status');
    expect(first.getAttribute('aria-live')).toBe('polite');
    first.remove();
    showToast('two', 500);
    expect(toasts()).toHaveLength(1);
    expect(visible()).toBe('two');
    vi.advanceTimersByTime(500);
    expect(visible()).toBeNull();
  });
});
