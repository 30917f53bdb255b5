// The information dialog about the application.
import { strings } from '../base/strings';
import { hostBridge, type HostBridge } from './bridge';

/** The information dialog: the host's message box, or an alert in a browser. */
export async function showAbout(bridge: HostBridge | null = hostBridge()): Promise<void> {
  const s = strings.app;
  const title = s.aboutTitle(s.appName, s.version);
  if (bridge) {
    await bridge.invoke('dialog.message', { title, message: s.aboutText, kind: 'info' });
    return;
  }
  window.alert(`${title}\n\n${s.aboutText}`);
}
