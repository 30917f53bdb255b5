// The view-mode switch: one segment per mode (source, live, read). Setting a
// mode marks its segment, records it on the shell and replays the editor
// area's fade when the mode changed.

import { strings } from '../../base/strings';
import type { ViewMode } from '../../base/types';
import { button, el } from './dom';

export interface ModeSwitch {
  element: HTMLElement;
  setMode(mode: ViewMode): void;
}

export function createModeSwitch(
  doc: Document,
  shell: HTMLElement,
  editorArea: HTMLElement,
  onCommand: (id: string) => void,
): ModeSwitch {
  const t = strings.chrome;
  const modeSwitch = el(doc, 'div', 'ne-mode', { role: 'group', 'aria-label': t.viewMode });
  modeSwitch.hidden = true;
  const modeLabels: Record<ViewMode, string> = { source: t.modeSource, live: t.modeLive, read: t.modeRead };
  const segments = (Object.keys(modeLabels) as ViewMode[]).map((mode) => {
    const seg = button(doc, 'ne-mode-seg', { 'data-mode': mode, 'aria-pressed': 'false' }, modeLabels[mode]);
    seg.addEventListener('click', () => onCommand(`mode.${mode}`));
    return seg;
  });
  modeSwitch.append(...segments);

  let lastMode: ViewMode | null = null;

  function setMode(mode: ViewMode): void {
    for (const seg of segments) {
      const on = seg.dataset.mode === mode;
      seg.setAttribute('aria-pressed', String(on));
      seg.classList.toggle('ne-active', on);
    }
    shell.dataset.mode = mode;
    if (lastMode !== null && mode !== lastMode) {
      // Replay the fade. The same animation under a second name: a class
      // taken off and put back replays only after a layout in between, and
      // forcing one here would lay out the editor that is about to be
      // hidden, in its new mode, before a big article can show.
      const again = editorArea.classList.contains('ne-mode-fade');
      editorArea.classList.toggle('ne-mode-fade', !again);
      editorArea.classList.toggle('ne-mode-fade-again', again);
    }
    lastMode = mode;
  }

  return { element: modeSwitch, setMode };
}
