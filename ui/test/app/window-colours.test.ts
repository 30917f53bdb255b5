/// <reference types="node" />
// The two themes' window colours are written in three places: the style
// sheet's background tokens, the page's native window colours, and the
// host's first-paint colour (night, the page's first theme). This reads all
// three and fails on any difference.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { WINDOW_BACKGROUNDS } from '../../src/app/theme-control';

const root = path.resolve(__dirname, '../../..');
const read = (file: string): string => readFileSync(path.join(root, file), 'utf8');

/** The style sheet's --ne-bg of a theme's block. */
function cssBackground(theme: string): string | undefined {
  const css = read('ui/src/styles/tolvane.css');
  const block = new RegExp(`\\[data-theme='${theme}'\\]\\s*\\{([^}]*)\\}`).exec(css)?.[1];
  return /--ne-bg:\s*(#[0-9a-f]{6})\s*;/i.exec(block ?? '')?.[1].toLowerCase();
}

describe('the window colours', () => {
  it.each(['night', 'ink'] as const)('%s: the page paints the window in the style sheet’s background', (theme) => {
    expect(WINDOW_BACKGROUNDS[theme]).toBe(cssBackground(theme));
  });

  it('the host paints night’s background until the page has drawn', () => {
    const host = /kNightBackground\s*=\s*"(#[0-9a-f]{6})"/i.exec(read('host/src/shell/main_window.cpp'))?.[1];
    expect(host).toBe(WINDOW_BACKGROUNDS.night);
  });
});
