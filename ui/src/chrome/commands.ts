// The command table: every named action of the interface with its title and
// key binding, the language commands, and the editor keymap built from the
// table. Menus, bars, the palette and the keys all name a command by its id
// and hand that id to the dispatcher (`runCommand`), which finds it here.
// The actions themselves mostly live with the workspace, the flows and the
// reading view; the command context is how they are reached.

import { Prec, type Extension } from '@codemirror/state';
import { keymap, type KeyBinding } from '@codemirror/view';
import { suggestedSaveName, type DocumentStore } from '../app/documents';
import { baseName, errorText } from '../app/names';
import { changeFontSize, resetFontSize, toggleLineNumbers, toggleWrap } from '../app/prefs';
import { strings } from '../app/strings';
import type { Platform, Prefs, ViewMode } from '../app/types';
import type { EditorHandle } from '../editor/editor';
import { languageRegistry, type LanguageEntry } from '../editor/languages';
import { afterPaint } from '../base/paint';

export { formatKeys, usesMacLabels } from './keys';

export interface CommandRecord {
  id: string;
  title: string;
  /** Key binding in CodeMirror's notation ("Mod-Shift-s"). */
  keys?: string;
  /** Further keys for the same action, bound but not shown (Ctrl+Page Down beside Ctrl+Tab). */
  moreKeys?: readonly string[];
  /** The keys act wherever the focus is, not only in an editor (tabs, text size). */
  anywhere?: boolean;
  /** The action; may complete later. */
  run(): unknown;
}

export type PaletteKind = 'commands' | 'languages';

/** What the commands reach; built once at start-up. */
export interface CommandContext {
  platform: Pick<
    Platform,
    'isMobile' | 'canExportPdf' | 'pickSave' | 'exportPdf' | 'printDocument' | 'writeClipboard'
  >;
  docs: Pick<DocumentStore, 'getActive' | 'getAll' | 'setActive' | 'newUntitled' | 'overrideLanguage'>;
  /** The live preferences record. */
  prefs: Prefs;
  /** Pick files and open them. */
  openFiles(): Promise<void> | void;
  /** Save, Save As, Close and Share of the active document; each reports its own failures. */
  saveActive(): Promise<void> | void;
  saveActiveAs(): Promise<void> | void;
  closeActive(): Promise<void> | void;
  shareActive(): Promise<void> | void;
  /** Request a view mode; the workspace may refuse it with a toast. */
  setMode(mode: ViewMode): void;
  cycleTheme(): void;
  remountEditor(): void;
  activeEditor(): EditorHandle | null;
  /** The active document's text, or null without one. */
  activeText(): string | null;
  ensureReadView(): Promise<void>;
  /** Gets the page ready to print the active document. */
  preparePrint(): Promise<void>;
  /** Applies a Markdown formatting transform by its id. */
  format(id: string): void;
  updatePrefs(change: (prefs: Prefs) => void): void;
  openPalette(kind: PaletteKind): void;
  togglePalette(): void;
  /** Opens the active editor's search, with the replace field focused when asked. */
  openSearch?(replace: boolean): void;
  toast(text: string): void;
  /**
   * The clipboard module's article HTML for a Markdown text, loaded on first
   * use. Until the reading view provides it, Copy as HTML does nothing.
   */
  htmlForClipboard?(text: string): Promise<string>;
}

export interface CommandTable {
  /** The table after the platform adjustments, in the palette's order. */
  commands: readonly CommandRecord[];
  /** One per registered language, in registry order. */
  languageCommands: readonly CommandRecord[];
  /** A table command or a language command; absent ids give undefined. */
  find(id: string): CommandRecord | undefined;
  /** Runs a known command and waits for it; false for an unknown id. */
  run(id: string): Promise<boolean>;
}

const t = strings.commands;

/**
 * The file name offered for a PDF export: the document's save name with its
 * last extension replaced by ".pdf" (notes.md gives notes.pdf, .bashrc gives
 * untitled.pdf).
 */
export function pdfSaveName(saveName: string | null): string {
  const stem = (saveName ?? t.untitledPdf).replace(/\.[^./\\]+$/, '');
  return `${stem || t.untitledPdf}.pdf`;
}

/** The formatting commands work only in Markdown; elsewhere they say so. */
export function runFormatCommand(ctx: Pick<CommandContext, 'docs' | 'format' | 'toast'>, id: string): void {
  const doc = ctx.docs.getActive();
  if (!doc) return;
  if (doc.languageId !== 'markdown') {
    ctx.toast(t.markdownOnly);
    return;
  }
  ctx.format(id);
}

async function print(ctx: CommandContext): Promise<void> {
  try {
    await ctx.preparePrint();
    await ctx.platform.printDocument();
  } catch (err) {
    ctx.toast(errorText(err));
  }
}

async function exportPdf(ctx: CommandContext): Promise<void> {
  const doc = ctx.docs.getActive();
  try {
    // The menu that started this is gone from the screen before the dialog.
    await afterPaint();
    const picked = await ctx.platform.pickSave(pdfSaveName(doc ? suggestedSaveName(doc) : null), 'pdf');
    if (!picked) return;
    const path = /\.pdf$/i.test(picked) ? picked : `${picked}.pdf`;
    await ctx.preparePrint();
    await ctx.platform.exportPdf(path);
    // Only a write the host confirmed is reported as exported.
    ctx.toast(t.exported(baseName(path)));
  } catch (err) {
    ctx.toast(errorText(err));
  }
}

async function copyHtml(ctx: CommandContext): Promise<void> {
  const render = ctx.htmlForClipboard;
  const text = ctx.activeText();
  if (!render || text === null) return;
  try {
    const html = await render(text);
    if (ctx.platform.writeClipboard) {
      await ctx.platform.writeClipboard(html);
    } else {
      const clipboard = globalThis.navigator?.clipboard;
      if (!clipboard) throw new Error(t.noClipboard);
      await clipboard.writeText(html);
    }
    ctx.toast(t.htmlCopied);
  } catch (err) {
    ctx.toast(errorText(err));
  }
}

type Action = (ctx: CommandContext) => unknown;

/** Moves to the tab `step` places along, wrapping around at either end. */
const cycleTab = (step: number): Action => (ctx) => {
  const all = ctx.docs.getAll();
  const active = ctx.docs.getActive();
  if (!active || all.length < 2) return;
  const at = all.findIndex((d) => d.id === active.id);
  ctx.docs.setActive(all[(at + step + all.length) % all.length].id);
};

/** The n-th tab from the left, when there are that many. */
const pickTab = (n: number): Action => (ctx) => {
  const doc = ctx.docs.getAll()[n - 1];
  if (doc) ctx.docs.setActive(doc.id);
};

const TAB_NUMBERS = [1, 2, 3, 4, 5, 6, 7, 8, 9] as const;

const format = (id: string): Action => (ctx) => runFormatCommand(ctx, id);
const mode = (m: ViewMode): Action => (ctx) => ctx.setMode(m);

/** The whole table before the platform adjustments, in its order. */
interface TableRow {
  id: keyof typeof t.titles;
  keys?: string;
  moreKeys?: readonly string[];
  anywhere?: boolean;
  action: Action;
}

const TABLE: ReadonlyArray<TableRow> = [
  { id: 'file.open', keys: 'Mod-o', action: (ctx) => ctx.openFiles() },
  { id: 'file.new', keys: 'Mod-n', action: (ctx) => void ctx.docs.newUntitled() },
  { id: 'file.save', keys: 'Mod-s', action: (ctx) => ctx.saveActive() },
  { id: 'file.saveAs', keys: 'Mod-Shift-s', action: (ctx) => ctx.saveActiveAs() },
  { id: 'file.close', keys: 'Mod-w', action: (ctx) => ctx.closeActive() },
  { id: 'mode.source', keys: 'Mod-1', action: mode('source') },
  { id: 'mode.live', keys: 'Mod-2', action: mode('live') },
  { id: 'mode.read', keys: 'Mod-3', action: mode('read') },
  { id: 'read.print', keys: 'Mod-p', action: print },
  { id: 'file.exportPdf', action: exportPdf },
  { id: 'format.bold', keys: 'Mod-b', action: format('bold') },
  { id: 'format.italic', keys: 'Mod-i', action: format('italic') },
  { id: 'format.strike', keys: 'Mod-Shift-x', action: format('strike') },
  { id: 'format.code', keys: 'Mod-e', action: format('code') },
  { id: 'format.link', keys: 'Mod-Shift-k', action: format('link') },
  { id: 'read.copyHtml', action: copyHtml },
  { id: 'view.wrap', action: toggleWrap },
  { id: 'view.lineNumbers', action: toggleLineNumbers },
  { id: 'view.theme', action: (ctx) => ctx.cycleTheme() },
  // Mod-+ is Ctrl with Shift and = on most layouts, and the keypad's plus.
  { id: 'view.fontSizeUp', keys: 'Mod-=', moreKeys: ['Mod-+'], anywhere: true, action: (ctx) => changeFontSize(ctx, 1) },
  { id: 'view.fontSizeDown', keys: 'Mod--', anywhere: true, action: (ctx) => changeFontSize(ctx, -1) },
  { id: 'view.fontSizeReset', keys: 'Mod-0', anywhere: true, action: resetFontSize },
  { id: 'lang.pick', action: (ctx) => ctx.openPalette('languages') },
  { id: 'go.line', keys: 'Mod-g', action: (ctx) => ctx.openPalette('commands') },
  { id: 'palette.toggle', keys: 'Mod-k', action: (ctx) => ctx.togglePalette() },
  { id: 'edit.find', keys: 'Mod-f', action: (ctx) => ctx.openSearch?.(false) },
  { id: 'edit.replace', keys: 'Mod-h', action: (ctx) => ctx.openSearch?.(true) },
  { id: 'tab.next', keys: 'Ctrl-Tab', moreKeys: ['Ctrl-PageDown'], anywhere: true, action: cycleTab(1) },
  { id: 'tab.previous', keys: 'Ctrl-Shift-Tab', moreKeys: ['Ctrl-PageUp'], anywhere: true, action: cycleTab(-1) },
];

function record(ctx: CommandContext, row: Omit<TableRow, 'id'> & { id: string; title: string }): CommandRecord {
  const command: CommandRecord = { id: row.id, title: row.title, run: () => row.action(ctx) };
  if (row.keys) command.keys = row.keys;
  if (row.moreKeys) command.moreKeys = row.moreKeys;
  if (row.anywhere) command.anywhere = true;
  return command;
}

/**
 * Builds the table for this platform, once: a phone has no Print but a Share
 * at the end, and Export as PDF exists only where the platform can write PDFs.
 */
export function createCommandTable(
  ctx: CommandContext,
  registry: readonly Pick<LanguageEntry, 'id' | 'name'>[] = languageRegistry,
): CommandTable {
  const { isMobile, canExportPdf } = ctx.platform;
  const commands = TABLE.filter(
    (c) => !(isMobile && c.id === 'read.print') && !(!canExportPdf && c.id === 'file.exportPdf'),
  ).map((c) => record(ctx, { ...c, title: t.titles[c.id] }));
  // Alt+1 to Alt+9 pick a tab by its place, as in most tabbed programs here.
  for (const n of TAB_NUMBERS) {
    commands.push(record(ctx, { id: `tab.number:${n}`, title: t.goToTab(n), keys: `Alt-${n}`, anywhere: true, action: pickTab(n) }));
  }
  if (isMobile) commands.push(record(ctx, { id: 'file.share', title: t.titles['file.share'], action: (c) => c.shareActive() }));

  const languageCommands: CommandRecord[] = registry.map((lang) => ({
    id: `lang.set:${lang.id}`,
    title: lang.name,
    run: () => {
      const doc = ctx.docs.getActive();
      if (doc) ctx.docs.overrideLanguage(doc.id, lang.id);
    },
  }));

  const byId = new Map<string, CommandRecord>();
  for (const command of [...commands, ...languageCommands]) byId.set(command.id, command);
  const find = (id: string) => byId.get(id);

  return {
    commands,
    languageCommands,
    find,
    async run(id) {
      const command = find(id);
      if (!command) return false;
      await command.run();
      return true;
    },
  };
}

/**
 * The editor keymap of the table: each bound key hands its command's id to
 * the dispatcher and counts as handled. At high precedence it wins over the
 * editor's ordinary bindings (Mod-i formats instead of selecting the syntax
 * parent, Mod-Shift-k makes a link instead of deleting the line); the
 * editor's own high-precedence bindings, configured before it, are still
 * tried first.
 */
export function commandKeymap(
  commands: readonly Pick<CommandRecord, 'id' | 'keys' | 'moreKeys'>[],
  runCommand: (id: string) => Promise<unknown> | unknown,
): Extension {
  const bindings: KeyBinding[] = [];
  for (const { id, keys, moreKeys } of commands) {
    for (const key of [keys, ...(moreKeys ?? [])]) {
      if (!key) continue;
      bindings.push({
        key,
        run: () => {
          // Commands report their own failures; the key is taken either way.
          void (async () => runCommand(id))().catch(() => {});
          return true;
        },
      });
    }
  }
  return Prec.high(keymap.of(bindings));
}
