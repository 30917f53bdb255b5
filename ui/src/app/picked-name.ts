// The name of a picked document: a phone's content URI names nothing readable
// in itself, so the host is asked for it.
import { hostBridge } from './bridge';
import { displayName } from '../base/names';

/**
 * The name to show for a picked path. A content URI names nothing readable in
 * itself, so the host is asked for the document's real name first.
 */
export async function pickedDisplayName(path: string): Promise<string> {
  const bridge = hostBridge();
  if (bridge && path.startsWith('content://')) {
    try {
      const result = await bridge.invoke<{ name?: unknown } | null>('picked_name', { uri: path });
      const name = result && typeof result.name === 'string' ? displayName(result.name) : '';
      if (name !== '') return name;
    } catch {
      // fall back to what the URI itself says
    }
  }
  return displayName(path);
}
