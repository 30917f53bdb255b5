// The host's menu shows the settings' commands as check items; it learns
// their states from here, at start and whenever one changes.
import type { HostBridge } from './bridge';

export function createMenuChecks(
  bridge: HostBridge | null,
): (commands: readonly { id: string; state?(): boolean }[]) => void {
  let told = '';
  return (commands) => {
    if (!bridge) return;
    const checks: Record<string, boolean> = {};
    for (const c of commands) if (c.state) checks[c.id] = c.state();
    const now = JSON.stringify(checks);
    if (now === told) return;
    told = now;
    bridge.invoke('menu.setChecks', { checks }).catch(() => {
      told = ''; // told again at the next change
    });
  };
}
