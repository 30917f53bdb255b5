// The command table: every named action of the interface with its title and
// key binding, the commands that take an argument after their id, the
// language commands, the editor keymap built from the table, and the one
// dispatcher (`createRunCommand`). Menus, bars, the palette, the host's menu
// and the keys all name a command by its id and hand that id to the
// dispatcher, which finds it here. The actions themselves mostly live with
// the workspace, the flows and the reading view; the command context is how
// they are reached.

import { Prec, type Extension } from '@codemirror/state';
import { keymap, type KeyBinding } from '@codemirror/view';
import { WorkStopped, baseName, errorText } from '../base/names';
import { strings } from '../base/strings';
import type { DocumentRecord, Platform, ViewMode } from '../base/types';
import type { EditorHandle } from '../editor/editor';
import { languageRegistry, type LanguageEntry } from '../editor/language-registry';
import { THEME_PREFS, type ThemePref } from '../editor/themes';
import { INDENT_SIZES } from '../editor/indentation';
import type { LineEdit } from '../editor/keymaps';
import type { Encoding, Eol, Indentation } from '../base/types';
import { ENCODINGS, UTF_ENCODINGS, isEncoding } from '../base/encodings';
import { afterPaint } from '../base/paint';
import { TABLE_COMMANDS, type TableCommandId } from '../editor/markdown-table/table-commands';
import { exportHtml, exportWithPandoc } from './export-commands';
import { pdfTitle } from './pdf-title';

export { formatKeys, usesMacLabels } from './key-labels';

export interface CommandRecord {
  id: string;
  title: string;
  /** Key binding in CodeMirror's notation ("Mod-Shift-s"). */
  keys?: string;
  /** Further keys for the same action, bound but not shown (Ctrl+Page Down beside Ctrl+Tab). */
  moreKeys?: readonly string[];
  /** The keys act wherever the focus is, not only in an editor (tabs, text size). */
  anywhere?: boolean;
  /** For a command that turns a setting on and off: whether it is on now. */
  state?(): boolean;
  /** The action; may complete later. */
  run(): unknown;
}

/** The settings that a command turns on and off. */
export type ToggleSetting =
  'wrap' | 'lineNumbers' | 'spelling' | 'readOutline' | 'reopenSession' | 'focus' | 'focusSentence' | 'typewriter';

export type PaletteKind =
  | 'commands'
  | 'languages'
  | 'indentation'
  | 'outline'
  | 'encodingActions'
  | 'reopenEncoding'
  | 'saveEncoding'
  | 'eol'
  | 'goal';

/** What the commands do with the open documents. */
export interface CommandDocuments {
  getActive(): DocumentRecord | null;
  getAll(): readonly DocumentRecord[];
  setActive(id: string): void;
  move(id: string, index: number): void;
  newUntitled(): unknown;
  overrideLanguage(id: string, languageId: string): void;
  setIndentation(id: string, indentation: Indentation): void;
  /** Closes a document, asking about unsaved changes first. */
  close(id: string): Promise<unknown>;
}

/** The setting commands; the preferences module provides them. */
export interface PreferenceActions {
  toggleWrap(): void;
  toggleLineNumbers(): void;
  toggleReopenSession(): void;
  toggleSpelling(): void;
  toggleReadOutline(): void;
  changeFontSize(step: number): void;
  resetFontSize(): void;
  /** Switches to the explicit opposite of the theme on screen. */
  cycleTheme(): void;
  setTheme(theme: ThemePref): void;
  /** Focus mode on or off, and what it keeps bright (the paragraph or the sentence). */
  toggleFocus?(): void;
  toggleFocusSentence?(): void;
  toggleTypewriter?(): void;
  /** The words to write in a session; 0 for none. */
  setGoal?(words: number): void;
}

/** The folder commands; absent where no folder can be opened. */
export interface FolderCommands {
  openFolder(): unknown;
  toggleSidePanel(): void;
  toggleHidden(): void;
  /** A file from quick open: "LINE:PATH", the line empty for none. */
  openAt(arg: string): unknown;
  findInFolder(): void;
}

/** What the commands reach; built once at start-up. */
export interface CommandContext {
  folder?: FolderCommands;
  platform: Pick<
    Platform,
    | 'isMobile'
    | 'canExportPdf'
    | 'pickSave'
    | 'exportPdf'
    | 'printDocument'
    | 'writeClipboard'
    | 'exportWithPandoc'
    | 'cancelExport'
    | 'legacyEncodings'
    | 'keepsSession'
  > &
    Partial<Pick<Platform, 'writeDocument'>>;
  docs: CommandDocuments;
  /** The preference changes; each is stored and takes effect at once. */
  preferences: PreferenceActions;
  /** The file names of Open Recent, newest first. */
  recentFiles(): readonly string[];
  openRecentFile(path: string): Promise<void> | void;
  /** The file name the save dialog offers for a document. */
  saveName(doc: DocumentRecord): string;
  /** The folder the save dialog starts in for a document (null: the platform's choice). */
  saveFolder(doc: DocumentRecord): string | null;
  /** Pick files and open them. */
  openFiles(): Promise<void> | void;
  /** Save, Save As, Close and Share of the active document; each reports its own failures. */
  saveActive(): Promise<void> | void;
  saveActiveAs(): Promise<void> | void;
  closeActive(): Promise<void> | void;
  shareActive(): Promise<void> | void;
  /** Reads the active document's file again in an encoding (asking first about unsaved changes). */
  reopenWithEncoding?(encoding: Encoding): Promise<void> | void;
  /** Converts the active document to another encoding or line-ending style, as one undo step. */
  convertForm?(change: { encoding?: Encoding; eol?: Eol }): void;
  /** Converts the active document to an encoding and saves it (asking first when it cannot hold the text). */
  saveWithEncoding?(encoding: Encoding): Promise<void> | void;
  /** Request a view mode; the workspace may refuse it with a toast. */
  setMode(mode: ViewMode): void;
  /** The view mode shown now. */
  viewMode?(): ViewMode;
  remountEditor(): void;
  activeEditor(): Pick<EditorHandle, 'view' | 'focus'> | null;
  /** The active document's text, or null without one. */
  activeText(): string | null;
  ensureReadView(): Promise<void>;
  /** Gets the page ready to print the active document. */
  preparePrint(): Promise<void>;
  /** Applies a Markdown formatting transform by its id. */
  format(id: string): void;
  openPalette(kind: PaletteKind): Promise<void> | void;
  /** Shows a line of the active document at the top, in whatever mode it is shown. */
  goToOutlineLine?(line: number): void;
  togglePalette(): void;
  /** Opens the active editor's find bar, the caret in Find; with its replace row for Replace. */
  openSearch?(replace: boolean): void;
  /** The current value of a setting that a command turns on and off. */
  setting?(name: ToggleSetting): boolean;
  /** A line edit in the active editor (Read is left for it first). */
  editLines?(edit: LineEdit): void;
  /** The list of keyboard shortcuts. */
  toggleShortcuts?(): void;
  /** Moves the focus to the next or previous region of the window (F6, Shift+F6). */
  moveRegion?(step: 1 | -1): void;
  /** The overflow menu of the top bar. */
  toggleOverflow(): void;
  /** The preferences sheet (opened, or focused when it is open already). */
  openPreferences?(): void;
  /** The information dialog about the application. */
  showAbout(): Promise<unknown>;
  /** The recents screen that stands in for the editor while nothing is open. */
  recents: { isShowing(): boolean; show(recentFiles: readonly string[]): void; resumeEditor(): void };
  toast(text: string): void;
  /** Marks long work under way (shown when it lasts, or at once by `paint`); the result ends it. */
  busy?(text: string): { (): void; paint?(): Promise<void> };
  /**
   * The clipboard module's article HTML for a Markdown text, loaded on first
   * use. Until the reading view provides it, Copy as HTML does nothing.
   */
  htmlForClipboard?(text: string): Promise<string>;
  /** The same in pieces, in order, for a clipboard that takes a long text a piece at a time. */
  htmlPiecesForClipboard?(text: string): AsyncIterable<string>;
  /** The active document as one standalone HTML file; until the reading view provides it, Export as HTML does nothing. */
  standaloneHtml?(title: string): Promise<string>;
}

export interface CommandTable {
  /** The table after the platform adjustments, in the palette's order. */
  commands: readonly CommandRecord[];
  /** One per registered language, in registry order. */
  languageCommands: readonly CommandRecord[];
  /** Tabs or spaces of each offered width, for the active document. */
  indentationCommands: readonly CommandRecord[];
  /** What the status bar's encoding offers: reopen (where the platform can) and save with another. */
  encodingActionCommands: readonly CommandRecord[];
  /** Each encoding the file may be read in again, in the host's order. */
  reopenEncodingCommands: readonly CommandRecord[];
  /** Each encoding the document may be converted to. */
  saveEncodingCommands: readonly CommandRecord[];
  /** LF and CRLF. */
  eolCommands: readonly CommandRecord[];
  /** No session goal, and the goals offered. */
  goalCommands: readonly CommandRecord[];
  /** A table command, a language command or a route with its argument; unknown ids give undefined. */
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
function runFormatCommand(ctx: Pick<CommandContext, 'docs' | 'format' | 'toast' | 'folder'>, id: string): void {
  const doc = ctx.docs.getActive();
  if (!doc) return;
  if (doc.languageId !== 'markdown') {
    // Ctrl+B is bold in Markdown and the side panel's toggle everywhere else.
    if (id === 'bold' && ctx.folder) return ctx.folder.toggleSidePanel();
    ctx.toast(t.markdownOnly);
    return;
  }
  ctx.format(id);
}

/** A failure's text, or `stopped` for work the user stopped. */
const endText = (err: unknown, stopped: string) => (err instanceof WorkStopped ? stopped : errorText(err));

async function print(ctx: CommandContext): Promise<void> {
  try {
    await ctx.preparePrint();
    await ctx.platform.printDocument();
  } catch (err) {
    ctx.toast(endText(err, t.printStopped));
  }
}

// The web process lays the whole document out for the PDF in one go, and
// its memory grows with it: past this many characters it would grow
// without bound, so the export is refused before it starts.
export const PDF_EXPORT_LIMIT = 2 * 1048576;

async function exportPdf(ctx: CommandContext): Promise<void> {
  const doc = ctx.docs.getActive();
  let name = '';
  if (doc && (ctx.activeText()?.length ?? 0) > PDF_EXPORT_LIMIT) {
    ctx.toast(t.exportTooLong(ctx.saveName(doc), PDF_EXPORT_LIMIT / 1048576));
    return;
  }
  try {
    // The menu that started this is gone from the screen before the dialog.
    await afterPaint();
    const picked = await ctx.platform.pickSave(
      pdfSaveName(doc ? ctx.saveName(doc) : null),
      'pdf',
      doc ? ctx.saveFolder(doc) : null,
    );
    if (!picked) return;
    const path = /\.pdf$/i.test(picked) ? picked : `${picked}.pdf`;
    name = baseName(path);
    // An export can take a while (a long article is built whole first).
    const working = ctx.busy?.(t.exporting(name));
    const mode = ctx.viewMode?.();
    // The PDF's Title is the page's title while it is made.
    const page = globalThis.document;
    const title = page?.title;
    try {
      await working?.paint?.();
      await ctx.preparePrint();
      if (page && doc) page.title = pdfTitle(doc.name, doc.languageId, ctx.activeText());
      await ctx.platform.exportPdf(path);
    } finally {
      if (page && title !== undefined) page.title = title;
      working?.();
      // Made from Source or Live, the document is shown as it was.
      if (mode && mode !== 'read' && ctx.viewMode?.() === 'read') ctx.setMode(mode);
    }
    // Only a write the host confirmed is reported as exported.
    ctx.toast(t.exported(name));
  } catch (err) {
    ctx.toast(endText(err, t.exportStopped(name)));
  }
}

async function copyHtml(ctx: CommandContext): Promise<void> {
  const render = ctx.htmlForClipboard;
  const text = ctx.activeText();
  if (!render || text === null) return;
  try {
    if (ctx.platform.writeClipboard) {
      // As HTML for a rich editor, and its source as plain text for a code editor.
      await ctx.platform.writeClipboard(ctx.htmlPiecesForClipboard?.(text) ?? (await render(text)), { html: true });
    } else {
      const html = await render(text);
      const clipboard = globalThis.navigator?.clipboard;
      if (!clipboard) throw new Error(t.noClipboard);
      if (typeof ClipboardItem === 'function' && clipboard.write) {
        const flavour = (type: string) => new Blob([html], { type });
        await clipboard.write([
          new ClipboardItem({ 'text/html': flavour('text/html'), 'text/plain': flavour('text/plain') }),
        ]);
      } else {
        await clipboard.writeText(html);
      }
    }
    ctx.toast(t.htmlCopied);
  } catch (err) {
    ctx.toast(endText(err, t.copyStopped));
  }
}

type Action = (ctx: CommandContext) => unknown;

/** An export of the article: for Markdown documents only; elsewhere it says so. */
const markdownExport =
  (run: Action): Action =>
  (ctx) => {
    const doc = ctx.docs.getActive();
    if (!doc) return;
    if (doc.languageId !== 'markdown') {
      ctx.toast(t.exportMarkdownOnly);
      return;
    }
    return run(ctx);
  };

const TABLE_COMMAND_IDS = Object.keys(TABLE_COMMANDS) as TableCommandId[];

/** Moves to the tab `step` places along, wrapping around at either end. */
const cycleTab =
  (step: number): Action =>
  (ctx) => {
    const all = ctx.docs.getAll();
    const active = ctx.docs.getActive();
    if (!active || all.length < 2) return;
    const at = all.findIndex((d) => d.id === active.id);
    ctx.docs.setActive(all[(at + step + all.length) % all.length].id);
  };

function moveTab(ctx: CommandContext, arg: string): void {
  const at = arg.lastIndexOf('@');
  if (at <= 0) return;
  ctx.docs.move(arg.slice(0, at), Number(arg.slice(at + 1)));
}

/** The n-th tab from the left, when there are that many. */
const pickTab =
  (n: number): Action =>
  (ctx) => {
    const doc = ctx.docs.getAll()[n - 1];
    if (doc) ctx.docs.setActive(doc.id);
  };

const TAB_NUMBERS = [1, 2, 3, 4, 5, 6, 7, 8, 9] as const;

/** The session goals the palette offers, in words; any other is reached by its id. */
export const SESSION_GOALS = [250, 500, 1000, 1500, 2000, 3000] as const;

const format =
  (id: string): Action =>
  (ctx) =>
    runFormatCommand(ctx, id);
const mode =
  (m: ViewMode): Action =>
  (ctx) =>
    ctx.setMode(m);

/** The exports that need pandoc, offered only where the platform can run it. */
const PANDOC_EXPORTS = new Set<string>([
  'file.exportDocx',
  'file.exportOdt',
  'file.exportEpub',
  'file.exportLatex',
  'file.exportPandocHtml',
]);

const FOLDER_COMMANDS = new Set<string>(['file.openFolder', 'view.sidePanel', 'view.hiddenFiles', 'edit.findInFolder']);

/** The whole table before the platform adjustments, in its order. */
interface TableRow {
  id: keyof typeof t.titles;
  keys?: string;
  moreKeys?: readonly string[];
  anywhere?: boolean;
  state?: ToggleSetting;
  action: Action;
}

const lines =
  (edit: LineEdit): Action =>
  (ctx) =>
    ctx.editLines?.(edit);

const TABLE: ReadonlyArray<TableRow> = [
  { id: 'file.open', keys: 'Mod-o', action: (ctx) => ctx.openFiles() },
  { id: 'file.openFolder', action: (ctx) => ctx.folder?.openFolder() },
  { id: 'file.new', keys: 'Mod-n', action: (ctx) => void ctx.docs.newUntitled() },
  { id: 'file.save', keys: 'Mod-s', action: (ctx) => ctx.saveActive() },
  { id: 'file.saveAs', keys: 'Mod-Shift-s', action: (ctx) => ctx.saveActiveAs() },
  { id: 'file.close', keys: 'Mod-w', action: (ctx) => ctx.closeActive() },
  { id: 'mode.source', keys: 'Mod-1', action: mode('source') },
  { id: 'mode.live', keys: 'Mod-2', action: mode('live') },
  { id: 'mode.read', keys: 'Mod-3', action: mode('read') },
  { id: 'read.print', keys: 'Mod-p', action: print },
  { id: 'file.exportPdf', action: exportPdf },
  { id: 'file.exportHtml', action: markdownExport((ctx) => exportHtml(ctx)) },
  { id: 'file.exportDocx', action: markdownExport((ctx) => exportWithPandoc(ctx, 'docx')) },
  { id: 'file.exportOdt', action: markdownExport((ctx) => exportWithPandoc(ctx, 'odt')) },
  { id: 'file.exportEpub', action: markdownExport((ctx) => exportWithPandoc(ctx, 'epub')) },
  { id: 'file.exportLatex', action: markdownExport((ctx) => exportWithPandoc(ctx, 'latex')) },
  { id: 'file.exportPandocHtml', action: markdownExport((ctx) => exportWithPandoc(ctx, 'html')) },
  { id: 'format.bold', keys: 'Mod-b', action: format('bold') },
  { id: 'format.italic', keys: 'Mod-i', action: format('italic') },
  { id: 'format.strike', keys: 'Mod-Shift-x', action: format('strike') },
  { id: 'format.code', keys: 'Mod-e', action: format('code') },
  { id: 'format.link', keys: 'Mod-Shift-k', action: format('link') },
  ...TABLE_COMMAND_IDS.map((id) => ({ id, action: format(id) })),
  { id: 'read.copyHtml', keys: 'Mod-Shift-c', anywhere: true, action: copyHtml },
  { id: 'view.wrap', state: 'wrap', action: (ctx) => ctx.preferences.toggleWrap() },
  { id: 'view.lineNumbers', state: 'lineNumbers', action: (ctx) => ctx.preferences.toggleLineNumbers() },
  { id: 'view.theme', action: (ctx) => ctx.preferences.cycleTheme() },
  { id: 'view.spelling', state: 'spelling', action: (ctx) => ctx.preferences.toggleSpelling() },
  { id: 'view.outline', state: 'readOutline', action: (ctx) => ctx.preferences.toggleReadOutline() },
  { id: 'view.focus', state: 'focus', action: (ctx) => ctx.preferences.toggleFocus?.() },
  { id: 'view.focusSentence', state: 'focusSentence', action: (ctx) => ctx.preferences.toggleFocusSentence?.() },
  { id: 'view.typewriter', state: 'typewriter', action: (ctx) => ctx.preferences.toggleTypewriter?.() },
  { id: 'view.goal', action: (ctx) => ctx.openPalette('goal') },
  { id: 'file.reopenSession', state: 'reopenSession', action: (ctx) => ctx.preferences.toggleReopenSession() },
  { id: 'view.preferences', keys: 'Mod-,', anywhere: true, action: (ctx) => ctx.openPreferences?.() },
  // Mod-+ is Ctrl with Shift and = on most layouts, and the keypad's plus.
  {
    id: 'view.fontSizeUp',
    keys: 'Mod-=',
    moreKeys: ['Mod-+'],
    anywhere: true,
    action: (ctx) => ctx.preferences.changeFontSize(1),
  },
  { id: 'view.fontSizeDown', keys: 'Mod--', anywhere: true, action: (ctx) => ctx.preferences.changeFontSize(-1) },
  { id: 'view.fontSizeReset', keys: 'Mod-0', anywhere: true, action: (ctx) => ctx.preferences.resetFontSize() },
  { id: 'lang.pick', action: (ctx) => ctx.openPalette('languages') },
  { id: 'indent.pick', action: (ctx) => ctx.openPalette('indentation') },
  { id: 'enc.reopen', action: (ctx) => ctx.openPalette('reopenEncoding') },
  { id: 'enc.save', action: (ctx) => ctx.openPalette('saveEncoding') },
  { id: 'eol.pick', action: (ctx) => ctx.openPalette('eol') },
  { id: 'go.line', keys: 'Mod-g', action: (ctx) => ctx.openPalette('commands') },
  { id: 'go.symbol', keys: 'Mod-Shift-o', anywhere: true, action: (ctx) => ctx.openPalette('outline') },
  {
    id: 'palette.toggle',
    keys: 'Mod-k',
    moreKeys: ['Mod-Shift-p'],
    anywhere: true,
    action: (ctx) => ctx.togglePalette(),
  },
  // Where an editor takes the key first, Ctrl+B goes through the bold command (above).
  { id: 'view.sidePanel', keys: 'Mod-b', anywhere: true, action: (ctx) => ctx.folder?.toggleSidePanel() },
  { id: 'view.hiddenFiles', action: (ctx) => ctx.folder?.toggleHidden() },
  { id: 'edit.find', keys: 'Mod-f', action: (ctx) => ctx.openSearch?.(false) },
  { id: 'edit.replace', keys: 'Mod-h', action: (ctx) => ctx.openSearch?.(true) },
  {
    id: 'edit.findInFolder',
    keys: 'Mod-Shift-f',
    anywhere: true,
    action: (ctx) => ctx.folder?.findInFolder(),
  },
  // The editor's own line keys, as commands of the Edit menu and the palette.
  { id: 'edit.duplicateLine', keys: 'Shift-Alt-ArrowDown', action: lines('duplicate') },
  { id: 'edit.moveLineUp', keys: 'Alt-ArrowUp', action: lines('up') },
  { id: 'edit.moveLineDown', keys: 'Alt-ArrowDown', action: lines('down') },
  // Ctrl+? is Ctrl+Shift+/ on most layouts.
  { id: 'help.shortcuts', keys: 'F1', moreKeys: ['Mod-?'], anywhere: true, action: (ctx) => ctx.toggleShortcuts?.() },
  { id: 'tab.next', keys: 'Ctrl-Tab', moreKeys: ['Ctrl-PageDown'], anywhere: true, action: cycleTab(1) },
  { id: 'tab.previous', keys: 'Ctrl-Shift-Tab', moreKeys: ['Ctrl-PageUp'], anywhere: true, action: cycleTab(-1) },
  { id: 'focus.nextRegion', keys: 'F6', anywhere: true, action: (ctx) => ctx.moveRegion?.(1) },
  { id: 'focus.previousRegion', keys: 'Shift-F6', anywhere: true, action: (ctx) => ctx.moveRegion?.(-1) },
];

/** Moves the caret to the start of a line (clamped to the document) and focuses the editor. */
function goToLine(editor: Pick<EditorHandle, 'view' | 'focus'> | null, arg: string): void {
  const wanted = arg.trim() === '' ? NaN : Number(arg);
  if (!Number.isFinite(wanted) || !editor) return;
  const doc = editor.view.state.doc;
  const line = doc.line(Math.min(Math.max(Math.round(wanted), 1), doc.lines));
  editor.view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
  editor.focus();
}

/** Runs an action and shows its failure as a toast. */
async function reported(ctx: CommandContext, action: () => unknown): Promise<void> {
  try {
    await action();
  } catch (err) {
    ctx.toast(errorText(err));
  }
}

/**
 * Ids the menus, the tabs, the host's menu and the palette send that the
 * palette does not list. A row whose id ends in ":" takes the rest of the
 * id, colons included, as its argument (`tab.select:doc-2`).
 */
interface RouteRow {
  id: string;
  action(ctx: CommandContext, arg: string): unknown;
}

const ROUTES: ReadonlyArray<RouteRow> = [
  { id: 'menu.overflow', action: (ctx) => ctx.toggleOverflow() },
  { id: 'menu.about', action: (ctx) => reported(ctx, () => ctx.showAbout()) },
  {
    id: 'recents.back',
    action: (ctx) => (ctx.recents.isShowing() ? ctx.recents.resumeEditor() : ctx.recents.show(ctx.recentFiles())),
  },
  {
    id: 'theme.set:',
    action: (ctx, theme) => {
      if ((THEME_PREFS as readonly string[]).includes(theme)) ctx.preferences.setTheme(theme as ThemePref);
    },
  },
  { id: 'file.openRecent:', action: (ctx, path) => ctx.openRecentFile(path) },
  { id: 'file.openAt:', action: (ctx, arg) => ctx.folder?.openAt(arg) },
  { id: 'tab.select:', action: (ctx, id) => ctx.docs.setActive(id) },
  // "doc-3@0": the document's tab goes first.
  { id: 'tab.move:', action: (ctx, arg) => moveTab(ctx, arg) },
  { id: 'file.close:', action: (ctx, id) => reported(ctx, () => ctx.docs.close(id)) },
  { id: 'go.line:', action: (ctx, arg) => goToLine(ctx.activeEditor(), arg) },
  { id: 'indent.set:', action: (ctx, arg) => setIndentation(ctx, arg) },
  {
    id: 'enc.pick',
    // Where the file cannot be read again, converting is all there is to offer.
    action: (ctx) => ctx.openPalette(ctx.platform.legacyEncodings ? 'encodingActions' : 'saveEncoding'),
  },
  {
    id: 'enc.reopen:',
    action: (ctx, id) => {
      if (isEncoding(id) && ctx.platform.legacyEncodings) return ctx.reopenWithEncoding?.(id);
    },
  },
  {
    id: 'enc.convert:',
    action: (ctx, id) => {
      if (isEncoding(id) && (ctx.platform.legacyEncodings || UTF_ENCODINGS.includes(id)))
        return ctx.saveWithEncoding?.(id);
    },
  },
  {
    id: 'eol.set:',
    action: (ctx, eol) => {
      if (eol === 'lf' || eol === 'crlf') ctx.convertForm?.({ eol });
    },
  },
  {
    id: 'goal.set:',
    action: (ctx, arg) => {
      if (/^(0|[1-9][0-9]{0,5})$/.test(arg)) ctx.preferences.setGoal?.(Number(arg));
    },
  },
  {
    id: 'go.outline:',
    action: (ctx, arg) => {
      if (/^[1-9][0-9]*$/.test(arg)) ctx.goToOutlineLine?.(Number(arg));
    },
  },
];

/** "space:4" or "tab:8" for the active document; anything else does nothing. */
function setIndentation(ctx: CommandContext, arg: string): void {
  const found = /^(space|tab):([1-9]|1[0-6])$/.exec(arg);
  const doc = ctx.docs.getActive();
  if (!found || !doc) return;
  const size = Number(found[2]);
  const style = found[1] as Indentation['style'];
  const tabWidth = style === 'tab' ? size : (doc.indentation?.tabWidth ?? 4);
  ctx.docs.setIndentation(doc.id, { style, size, tabWidth });
  ctx.activeEditor()?.focus();
}

function record(ctx: CommandContext, row: Omit<TableRow, 'id'> & { id: string; title: string }): CommandRecord {
  const command: CommandRecord = { id: row.id, title: row.title, run: () => row.action(ctx) };
  if (row.keys) command.keys = row.keys;
  if (row.moreKeys) command.moreKeys = row.moreKeys;
  if (row.anywhere) command.anywhere = true;
  const { setting } = ctx;
  const name = row.state;
  if (name && setting) command.state = () => setting(name);
  return command;
}

/**
 * Builds the table for this platform, once: a phone has no Print but a Share
 * at the end, Export as PDF exists only where the platform can write PDFs,
 * and the toggle of reopening files at start only where a session is kept.
 */
export function createCommandTable(
  ctx: CommandContext,
  registry: readonly Pick<LanguageEntry, 'id' | 'name'>[] = languageRegistry,
): CommandTable {
  const { isMobile, canExportPdf, legacyEncodings, keepsSession } = ctx.platform;
  const commands = TABLE.filter(
    (c) =>
      !(isMobile && c.id === 'read.print') &&
      !(!canExportPdf && c.id === 'file.exportPdf') &&
      !(!ctx.platform.exportWithPandoc && PANDOC_EXPORTS.has(c.id)) &&
      !(!legacyEncodings && c.id === 'enc.reopen') &&
      !(!keepsSession && c.id === 'file.reopenSession') &&
      !(!ctx.folder && FOLDER_COMMANDS.has(c.id)),
  ).map((c) => record(ctx, { ...c, title: t.titles[c.id] }));
  // Alt+1 to Alt+9 pick a tab by its place, as in most tabbed programs here.
  for (const n of TAB_NUMBERS) {
    commands.push(
      record(ctx, { id: `tab.number:${n}`, title: t.goToTab(n), keys: `Alt-${n}`, anywhere: true, action: pickTab(n) }),
    );
  }
  if (isMobile)
    commands.push(record(ctx, { id: 'file.share', title: t.titles['file.share'], action: (c) => c.shareActive() }));

  const languageCommands: CommandRecord[] = registry.map((lang) => ({
    id: `lang.set:${lang.id}`,
    title: lang.name,
    run: () => {
      const doc = ctx.docs.getActive();
      if (doc) ctx.docs.overrideLanguage(doc.id, lang.id);
    },
  }));

  const indentationCommands: CommandRecord[] = [
    ...INDENT_SIZES.map((n) => ({ id: `indent.set:space:${n}`, title: t.indentWithSpaces(n) })),
    ...INDENT_SIZES.map((n) => ({ id: `indent.set:tab:${n}`, title: t.indentWithTabs(n) })),
  ].map((c) => ({ ...c, run: () => setIndentation(ctx, c.id.slice('indent.set:'.length)) }));

  const encodingActionCommands = commands.filter((c) => c.id === 'enc.reopen' || c.id === 'enc.save');
  // A browser converts between the UTF forms only.
  const offered = ENCODINGS.filter((e) => legacyEncodings || UTF_ENCODINGS.includes(e.id));
  const encodingCommand = (route: string) => (e: (typeof ENCODINGS)[number]) => {
    const id = `${route}${e.id}`;
    return { id, title: e.label, run: () => find(id)?.run() };
  };
  const reopenEncodingCommands: CommandRecord[] = legacyEncodings ? offered.map(encodingCommand('enc.reopen:')) : [];
  const saveEncodingCommands: CommandRecord[] = offered.map(encodingCommand('enc.convert:'));
  const eolCommands: CommandRecord[] = (['lf', 'crlf'] as const).map((eol) => ({
    id: `eol.set:${eol}`,
    title: t.eolChoices[eol],
    run: () => find(`eol.set:${eol}`)?.run(),
  }));

  const goalCommands: CommandRecord[] = [0, ...SESSION_GOALS].map((words) => ({
    id: `goal.set:${words}`,
    title: words === 0 ? t.noGoal : t.goalWords(words),
    run: () => find(`goal.set:${words}`)?.run(),
  }));

  const byId = new Map<string, CommandRecord>();
  for (const command of [...commands, ...languageCommands]) byId.set(command.id, command);
  const routed = (row: RouteRow, id: string, arg: string): CommandRecord => ({
    id,
    title: id,
    run: () => row.action(ctx, arg),
  });
  // A listed command wins over a route of the same shape.
  const find = (id: string): CommandRecord | undefined => {
    const listed = byId.get(id);
    if (listed) return listed;
    for (const row of ROUTES) {
      if (row.id.endsWith(':') ? id.startsWith(row.id) : id === row.id) return routed(row, id, id.slice(row.id.length));
    }
    return undefined;
  };

  return {
    commands,
    languageCommands,
    indentationCommands,
    encodingActionCommands,
    reopenEncodingCommands,
    saveEncodingCommands,
    eolCommands,
    goalCommands,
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
 * The single entry for command ids from the host menu, the keys, the bars, the
 * menus and the palette. Unknown ids do nothing; each command reports its own
 * failures.
 */
export function createRunCommand(table: Pick<CommandTable, 'find'>): (id: string) => Promise<void> {
  return async (id) => {
    await table.find(id)?.run();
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
