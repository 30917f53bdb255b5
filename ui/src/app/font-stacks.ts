// The style sheet's font stacks name families for every desktop. WebKit on
// Linux looks each family up for every size and weight on the page until one
// is installed, and the misses alone cost tens of milliseconds before the
// first frame. The host says once which of the families its web view would
// take; each stack is set to those, in their order, so the same font is
// found without the misses. A family left out is one the web view skips
// anyway, so nothing on screen changes.

/** The custom properties that hold font stacks, on the page's root. */
export const FONT_STACKS = ['--ne-ui-font', '--ne-mono-font', '--ne-editor-font'] as const;

export interface StackEntry {
  /** As written in the style sheet, quotes included. */
  text: string;
  /** The family's name, or null when the entry is not one plain name (it is then kept). */
  family: string | null;
}

/** The entries of a font-family list, split at the commas outside quotes. */
export function stackEntries(stack: string): StackEntry[] {
  const entries: StackEntry[] = [];
  let start = 0;
  let quote: string | null = null;
  const push = (end: number) => {
    const text = stack.slice(start, end).trim();
    if (text) entries.push({ text, family: familyName(text) });
    start = end + 1;
  };
  for (let i = 0; i < stack.length; i++) {
    const ch = stack[i];
    if (quote) {
      if (ch === '\\') i++;
      else if (ch === quote) quote = null;
    } else if (ch === '"' || ch === "'") {
      quote = ch;
    } else if (ch === ',') {
      push(i);
    }
  }
  push(stack.length);
  return entries;
}

function familyName(text: string): string | null {
  if (text.includes('\\')) return null;
  const quoted = /^(["'])(.*)\1$/s.exec(text);
  if (quoted) return quoted[2].includes(quoted[1]) ? null : quoted[2];
  // Unquoted: identifiers separated by white space, which make one name.
  return /^-?[A-Za-z_][\w-]*(\s+-?[A-Za-z_][\w-]*)*$/.test(text) ? text.replace(/\s+/g, ' ') : null;
}

/**
 * Sets each stack on the root to the entries the web view takes; a stack
 * that would be left empty, or an answer that cannot be had, leaves it as
 * the style sheet has it. Never fails.
 */
export async function trimFontStacks(
  root: HTMLElement,
  available: ((families: string[]) => Promise<string[]>) | undefined,
): Promise<void> {
  if (!available) return;
  const style = getComputedStyle(root);
  const stacks = FONT_STACKS.map((property) => ({
    property,
    entries: stackEntries(style.getPropertyValue(property)),
  })).filter((s) => s.entries.length > 0);
  const asked = [...new Set(stacks.flatMap((s) => s.entries.flatMap((e) => (e.family === null ? [] : [e.family]))))];
  if (asked.length === 0) return;
  let taken: Set<string>;
  try {
    taken = new Set(await available(asked));
  } catch {
    return;
  }
  for (const { property, entries } of stacks) {
    const kept = entries.filter((e) => e.family === null || taken.has(e.family));
    if (kept.length > 0 && kept.length < entries.length)
      root.style.setProperty(property, kept.map((e) => e.text).join(', '));
  }
}
