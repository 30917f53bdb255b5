// The narrow and the wide layout. A narrow window puts the document's name
// and the mode switch in the top bar; a wide one keeps them in the status
// bar.

export const NARROW_QUERY = '(max-width: 640px)';

export interface LayoutParts {
  shell: HTMLElement;
  topbarMobile: HTMLElement;
  statusbar: HTMLElement;
  name: HTMLElement;
  modeSwitch: HTMLElement;
}

/** Marks the shell with the layout and moves the parts that change place. */
export function placeForLayout(parts: LayoutParts, mobile: boolean): void {
  const { shell, topbarMobile, statusbar, name, modeSwitch } = parts;
  shell.classList.toggle('ne-mobile', mobile);
  shell.dataset.layout = mobile ? 'mobile' : 'desktop';
  if (mobile) {
    topbarMobile.append(name, modeSwitch);
  } else {
    statusbar.prepend(name);
    statusbar.append(modeSwitch);
  }
}

/**
 * Calls `apply` with whether the window is narrow: once now (`first`), then
 * whenever that changes. A window without `matchMedia` is wide.
 */
export function followNarrowQuery(win: Window | null, apply: (mobile: boolean, first: boolean) => void): void {
  const query = typeof win?.matchMedia === 'function' ? win.matchMedia(NARROW_QUERY) : null;
  apply(query ? query.matches : false, true);
  query?.addEventListener('change', (event) => apply(event.matches, false));
}
