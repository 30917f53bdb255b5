/**
 * Follows the on-screen keyboard of a phone-sized platform: the shell's
 * `--ne-keyboard-inset` is the height it covers, and `data-keyboard` is set
 * while it covers anything. Returns a function that stops following it.
 */
export function trackKeyboardInset(shell: HTMLElement, win: Window = window): () => void {
  const viewport = win.visualViewport;
  if (!viewport) return () => {};
  let frame: number | null = null;

  const apply = () => {
    frame = null;
    const covered = win.innerHeight - (viewport.height + viewport.offsetTop);
    const inset = covered > 1 ? Math.round(covered) : 0;
    shell.style.setProperty('--ne-keyboard-inset', `${inset}px`);
    if (inset > 0) shell.dataset.keyboard = 'true';
    else delete shell.dataset.keyboard;
  };
  // Resize and scroll fire in bursts while the keyboard slides; one
  // measurement per frame is enough.
  const schedule = () => {
    if (frame === null) frame = win.requestAnimationFrame(apply);
  };

  apply();
  viewport.addEventListener('resize', schedule);
  viewport.addEventListener('scroll', schedule);
  win.addEventListener('orientationchange', schedule);
  return () => {
    viewport.removeEventListener('resize', schedule);
    viewport.removeEventListener('scroll', schedule);
    win.removeEventListener('orientationchange', schedule);
    if (frame !== null) win.cancelAnimationFrame(frame);
  };
}
