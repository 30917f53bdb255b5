// The host holds off the end of the desktop session while any document has
// unsaved changes. It learns that from here, once per change of the answer.
import type { HostBridge } from './bridge';

export function createUnsavedWorkReport(bridge: HostBridge | null): (docs: ReadonlyArray<{ dirty: boolean }>) => void {
  let told: boolean | null = null;
  return (docs) => {
    if (!bridge) return;
    const unsaved = docs.some((d) => d.dirty);
    if (unsaved === told) return;
    told = unsaved;
    bridge.invoke('app.setUnsavedWork', { unsaved }).catch(() => {
      told = null; // asked again at the next change
    });
  };
}
