import { describe, expect, it, vi } from 'vitest';
import { showAbout } from '../../src/app/about';
import type { HostBridge } from '../../src/app/bridge';

describe('showAbout', () => {
  it('uses the host message box of kind info', async () => {
    const invoked: Array<[string, unknown]> = [];
    const bridge = {
      invoke: async (name: string, args?: Record<string, unknown>) => {
        invoked.push([name, args]);
        return 0;
      },
      listen: async () => () => {},
    } as HostBridge;
    await showAbout(bridge);
    expect(invoked).toEqual([
      [
        'dialog.message',
        {
          title: 'Tolvane 0.1.3',
          message: 'A tiny Markdown and code editor with Source, Live and Read.',
          kind: 'info',
        },
      ],
    ]);
  });

  it('uses an alert in a browser', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    await showAbout(null);
    expect(alert).toHaveBeenCalledWith('Tolvane 0.1.3\n\nA tiny Markdown and code editor with Source, Live and Read.');
    alert.mockRestore();
  });
});
