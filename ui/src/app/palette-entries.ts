// What the palette lists in its commands mode: the command table (a setting's
// command marked with its state), then the open tabs, then the recent files
// that are not open.

import { strings } from '../base/strings';
import type { CommandRecord } from '../chrome/commands';
import type { PaletteEntry } from '../chrome/palette';

export interface PaletteSources {
  commands: readonly CommandRecord[];
  openDocuments: readonly { id: string; name: string; path: string | null }[];
  recentFiles: readonly string[];
}

export function commandEntries({ commands, openDocuments, recentFiles }: PaletteSources): PaletteEntry[] {
  const t = strings.commands;
  const open = new Set(openDocuments.flatMap((d) => (d.path === null ? [] : [d.path])));
  return [
    ...commands.map((c): PaletteEntry => (c.state ? { ...c, hint: c.state() ? t.settingOn : t.settingOff } : c)),
    ...openDocuments.map((d) => ({ id: `tab.select:${d.id}`, title: d.name, hint: t.openTab })),
    ...recentFiles.filter((path) => !open.has(path)).map((path) => ({ id: `file.openRecent:${path}`, title: path })),
  ];
}
