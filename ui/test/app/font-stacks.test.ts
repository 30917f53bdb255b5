import { afterEach, describe, expect, it, vi } from 'vitest';
import { stackEntries, trimFontStacks } from '../../src/app/font-stacks';

describe('stackEntries', () => {
  it.each([
    [
      `system-ui, 'Segoe UI', Helvetica Neue , "Liberation Mono", sans-serif`,
      [
        [`system-ui`, 'system-ui'],
        [`'Segoe UI'`, 'Segoe UI'],
        [`Helvetica Neue`, 'Helvetica Neue'],
        [`"Liberation Mono"`, 'Liberation Mono'],
        [`sans-serif`, 'sans-serif'],
      ],
    ],
    // A comma inside quotes belongs to the name.
    [
      `"A, B", C`,
      [
        [`"A, B"`, 'A, B'],
        [`C`, 'C'],
      ],
    ],
    // What is not one plain name is kept as written, never asked about.
    [
      `"It\\"s", 1x, var(--x)`,
      [
        [`"It\\"s"`, null],
        [`1x`, null],
        [`var(--x)`, null],
      ],
    ],
    [`  `, []],
  ])('%s', (stack, expected) => {
    expect(stackEntries(stack).map((e) => [e.text, e.family])).toEqual(expected);
  });
});

describe('trimFontStacks', () => {
  const root = document.documentElement;
  afterEach(() => {
    root.removeAttribute('style');
    document.head.innerHTML = '';
  });
  const sheet = (css: string) => {
    const style = document.createElement('style');
    style.textContent = css;
    document.head.appendChild(style);
  };

  it("sets each stack to the families taken, in the sheet's order, asking once for all names", async () => {
    sheet(`:root { --ne-ui-font: Missing, "Noto Sans", sans-serif; --ne-mono-font: "Gone Mono", monospace; }`);
    const available = vi.fn(async (names: string[]) => names.filter((n) => !/Missing|Gone/.test(n)));
    await trimFontStacks(root, available);
    expect(available).toHaveBeenCalledTimes(1);
    expect(available.mock.calls[0][0]).toEqual(['Missing', 'Noto Sans', 'sans-serif', 'Gone Mono', 'monospace']);
    expect(root.style.getPropertyValue('--ne-ui-font')).toBe('"Noto Sans", sans-serif');
    expect(root.style.getPropertyValue('--ne-mono-font')).toBe('monospace');
  });

  it.each([
    ['every family is taken', async (names: string[]) => names],
    ['none would be left', async () => []],
    ['the host cannot answer', async () => Promise.reject(new Error('gone'))],
  ])('leaves the style sheet as it is when %s', async (_what, available) => {
    sheet(`:root { --ne-ui-font: Missing, sans-serif; }`);
    await trimFontStacks(root, available);
    expect(root.style.getPropertyValue('--ne-ui-font')).toBe('');
  });

  it('asks nothing without a host', async () => {
    sheet(`:root { --ne-ui-font: Missing, sans-serif; }`);
    await expect(trimFontStacks(root, undefined)).resolves.toBeUndefined();
    expect(root.style.getPropertyValue('--ne-ui-font')).toBe('');
  });
});
