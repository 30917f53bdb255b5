// The system clipboard through the host. A long text goes over in pieces,
// one call each, so that no call carries tens of megabytes: the host holds
// them and changes the clipboard once, when the last has come.
import type { HostBridge } from './bridge';

type Invoke = HostBridge['invoke'];

/** With `html`, the text is offered as HTML (text/html) and as its plain source. */
export async function writeHostClipboard(
  invoke: Invoke,
  text: string | AsyncIterable<string>,
  flavour: { html?: boolean } = {},
): Promise<void> {
  const html = flavour.html ? { html: true } : {};
  if (typeof text === 'string') {
    await invoke('clipboard.writeText', { text, ...html });
    return;
  }
  // One piece is held back until the next shows there is more.
  let held: string | null = null;
  let continued = false;
  try {
    for await (const piece of text) {
      if (held !== null) {
        await invoke('clipboard.writeText', { text: held, more: true, continued });
        continued = true;
      }
      held = piece;
    }
  } catch (err) {
    // The host lets go of what it holds; the clipboard stays as it was.
    if (continued) await invoke('clipboard.writeText', { text: '', more: true }).catch(() => {});
    throw err;
  }
  await invoke('clipboard.writeText', { text: held ?? '', continued, ...html });
}
