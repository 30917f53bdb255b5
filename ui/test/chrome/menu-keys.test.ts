/// <reference types="node" />
// The host menu's accelerators and the page's command keys are written on
// both sides: the menu shows and catches them when the page has not, the page
// binds them in its editors. This reads the host's menu table from its source
// and the page's real command table, and fails on any difference.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { createCommandsFixture, type CommandsFixture } from '../support/commands-fixture';

interface MenuRow {
  kind: string;
  id: string;
  accelerator: string | null;
}

const MENU_SOURCE = path.join(__dirname, '../../../host/src/bridge/menu_table.cpp');
// {K::Item, "file.new", "New", "<Control>n", ...}; the accelerator may be {}.
const ROW = /\{K::(\w+), "([^"]*)", "(?:[^"\\]|\\.)*", (\{\}|"([^"]*)")/g;

function menuRows(): MenuRow[] {
  const source = readFileSync(MENU_SOURCE, 'utf8');
  return [...source.matchAll(ROW)].map((m) => ({ kind: m[1], id: m[2], accelerator: m[4] ?? null }));
}

// GTK's key names for the keys the menu uses; a name missing here fails the
// test rather than being guessed.
const GTK_KEYS: Record<string, string> = {
  plus: '+',
  minus: '-',
  equal: '=',
  comma: ',',
  Up: 'ArrowUp',
  Down: 'ArrowDown',
};

/** A GTK accelerator ("<Control><Shift>s") as a CodeMirror key ("Mod-Shift-s"). */
function pageKey(accelerator: string): string {
  const mods = [...accelerator.matchAll(/<(\w+)>/g)].map((m) => m[1]);
  const name = accelerator.replace(/<\w+>/g, '');
  const modifier: Record<string, string> = { Control: 'Mod', Shift: 'Shift', Alt: 'Alt' };
  const parts = mods.map((mod) => {
    if (!(mod in modifier)) throw new Error(`unknown modifier <${mod}> in ${accelerator}`);
    return modifier[mod];
  });
  let key = name;
  if (name.length > 1 && !/^F\d+$/.test(name)) {
    if (!(name in GTK_KEYS)) throw new Error(`unknown key name ${name} in ${accelerator}`);
    key = GTK_KEYS[name];
  }
  return [...parts, key].join('-');
}

// Menu items whose ids differ from the page command they stand for.
const PAGE_ID: Record<string, string> = { close_tab: 'file.close' };
// Menu items with keys that are the host's alone: Quit (the page passes it
// on to the host's quit) and the standard Full Screen.
const HOST_ONLY = new Set(['app_quit', 'std.fullscreen']);

let f: CommandsFixture | null = null;
afterEach(async () => {
  await f?.dispose();
  f = null;
});

describe('the host menu and the page agree on every key', () => {
  it('reads the menu table', () => {
    const ids = menuRows().map((row) => row.id);
    // The parse found the table: a change of its row form must not make this test see nothing.
    expect(ids).toEqual(expect.arrayContaining(['file.new', 'file.save', 'close_tab', 'app_quit', 'view.theme']));
  });

  it('gives each menu accelerator to the same command on the page, and nothing else', async () => {
    f = await createCommandsFixture({ canExportPdf: true });
    const commands = f.table.commands;
    const keysOf = (id: string) => {
      const command = commands.find((c) => c.id === id);
      return command ? [command.keys, ...(command.moreKeys ?? [])].filter((k): k is string => !!k) : null;
    };
    const menu = menuRows();
    const differences: string[] = [];
    for (const row of menu) {
      const id = PAGE_ID[row.id] ?? row.id;
      const pageKeys = keysOf(id);
      if (row.accelerator) {
        const key = pageKey(row.accelerator);
        const takers = commands.filter((c) => c.keys === key || c.moreKeys?.includes(key)).map((c) => c.id);
        if (HOST_ONLY.has(row.id)) {
          if (takers.length > 0) differences.push(`${row.id}: the page binds ${key} to ${takers.join(', ')}`);
        } else if (pageKeys === null) {
          differences.push(`${row.id}: ${row.accelerator} in the menu, no such command on the page`);
        } else if (!pageKeys.includes(key)) {
          differences.push(`${row.id}: ${row.accelerator} in the menu, ${pageKeys.join(' ') || 'no key'} on the page`);
        } else if (takers.some((taker) => taker !== id)) {
          differences.push(`${row.id}: ${key} is also bound to ${takers.filter((x) => x !== id).join(', ')}`);
        }
      } else if (pageKeys && pageKeys.length > 0) {
        differences.push(`${row.id}: no accelerator in the menu, ${pageKeys.join(' ')} on the page`);
      }
    }
    expect(differences).toEqual([]);
  });
});
