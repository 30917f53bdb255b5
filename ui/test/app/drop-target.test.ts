import { afterEach, describe, expect, it } from 'vitest';
import { installDropTarget } from '../../src/app/drop-target';
import { EventBridge } from '../support/event-bridge';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('installDropTarget', () => {
  afterEach(() => {
    document.body.innerHTML = '';
  });

  function dropEvent(names: string[]): Event {
    const event = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'dataTransfer', { value: { files: names.map((name) => new File(['x'], name)) } });
    return event;
  }

  function setup(bridge: EventBridge | null, isMobile = false) {
    const root = document.createElement('div');
    document.body.appendChild(root);
    const imported: string[][] = [];
    const opened: string[][] = [];
    installDropTarget({
      root,
      bridge,
      isMobile,
      importAndOpen: (paths) => imported.push(paths),
      openPaths: (paths) => opened.push(paths),
    });
    return { root, imported, opened };
  }

  it('opens the paths the host reports and leaves the page drop alone', async () => {
    const bridge = new EventBridge();
    const { root, imported, opened } = setup(bridge);
    await settle();
    bridge.emit('window:drop', ['/home/me/a.md', 7, '/home/me/b.py']);
    bridge.emit('window:drop', []);
    const drop = dropEvent(['a.md']);
    root.dispatchEvent(drop);
    expect(imported).toEqual([['/home/me/a.md', '/home/me/b.py']]);
    expect(opened).toEqual([]);
    expect(drop.defaultPrevented).toBe(false);
  });

  it('on a phone-sized host drops are not watched', () => {
    const bridge = new EventBridge();
    setup(bridge, true);
    expect(bridge.order).toEqual([]);
  });

  it('in a browser opens the dropped file names and allows dropping', () => {
    const { root, opened } = setup(null);
    const over = new Event('dragover', { cancelable: true });
    root.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    const drop = dropEvent(['notes.md', 'todo.txt']);
    root.dispatchEvent(drop);
    root.dispatchEvent(dropEvent([]));
    expect(drop.defaultPrevented).toBe(true);
    expect(opened).toEqual([['notes.md', 'todo.txt']]);
  });
});
