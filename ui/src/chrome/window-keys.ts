// Keys that act wherever the focus is: switching tabs and the text size work
// in the reading view, on buttons and in the palette as well as in an editor.
// An editor's own keymap sees a key first and marks it handled; only keys
// nobody took reach this listener.

export interface WindowKeyCommand {
  id: string;
  keys?: string;
  moreKeys?: readonly string[];
}

const NAMED_CODES = new Set(['Tab', 'PageUp', 'PageDown']);

const MODIFIER_ORDER = ['Alt', 'Ctrl', 'Meta', 'Shift'] as const;

/**
 * A binding in CodeMirror's notation ("Mod-Shift-Tab") as a lookup name:
 * modifiers in a fixed order, Mod resolved for the platform, one-character
 * keys in lower case.
 */
export function bindingName(binding: string, mac: boolean): string {
  const pieces = binding.split(/-(?!$)/);
  let key = pieces.pop() ?? '';
  const mods = new Set<string>();
  for (const piece of pieces) {
    if (piece === 'Mod') mods.add(mac ? 'Meta' : 'Ctrl');
    else if (piece === 'Cmd') mods.add('Meta');
    else if (piece === 'Control') mods.add('Ctrl');
    else mods.add(piece);
  }
  if (key.length === 1) key = key.toLowerCase();
  return [...MODIFIER_ORDER.filter((m) => mods.has(m)), key].join('-');
}

/**
 * The lookup name of a key press. As in the editor's keymaps, Shift is part
 * of the name only for named keys: for a character the shifted character
 * itself is the key ("+" from Shift and "=").
 */
export function eventName(
  event: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey' | 'shiftKey'> &
    Partial<Pick<KeyboardEvent, 'code'>>,
): string {
  // WebKitGTK names Shift+Tab (ISO_Left_Tab) "Unidentified"; its code still says Tab.
  let key = event.key === 'Unidentified' && event.code && NAMED_CODES.has(event.code) ? event.code : event.key;
  const isChar = [...key].length === 1 && key !== ' ';
  if (isChar) key = key.toLowerCase();
  const mods: string[] = [];
  if (event.altKey) mods.push('Alt');
  if (event.ctrlKey) mods.push('Ctrl');
  if (event.metaKey) mods.push('Meta');
  // A shifted letter with Ctrl, Alt or Meta keeps its Shift ("Ctrl-Shift-o"):
  // it is a different key from the letter alone, as bindings write it.
  const shiftedLetter = /^[a-z]$/.test(key) && (event.ctrlKey || event.altKey || event.metaKey);
  if (event.shiftKey && (!isChar || shiftedLetter)) mods.push('Shift');
  return [...mods, key].join('-');
}

/** Listens on the window for the commands' keys; the result stops listening. */
export function installWindowKeys(
  target: Pick<Window, 'addEventListener' | 'removeEventListener'>,
  commands: readonly WindowKeyCommand[],
  runCommand: (id: string) => unknown,
  mac: boolean,
): () => void {
  const byName = new Map<string, string>();
  for (const { id, keys, moreKeys } of commands) {
    for (const key of [keys, ...(moreKeys ?? [])]) if (key) byName.set(bindingName(key, mac), id);
  }
  const onKey = (event: Event) => {
    const key = event as KeyboardEvent;
    if (key.defaultPrevented || key.isComposing) return;
    const id = byName.get(eventName(key));
    if (id === undefined) return;
    key.preventDefault();
    try {
      Promise.resolve(runCommand(id)).catch(() => {});
    } catch {
      // commands report their own failures
    }
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
