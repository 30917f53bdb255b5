/// <reference types="node" />
import { promises as fs } from 'node:fs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ENCODINGS } from '../../src/base/encodings';
import { createCommandTable, pdfSaveName } from '../../src/chrome/commands';
import { languageRegistry } from '../../src/editor/language-registry';
import { createCommandsFixture, type CommandsFixture } from '../support/commands-fixture';

// The table as the palette lists it on a desktop that can export PDF.
const DESKTOP: Array<[string, string, string | undefined]> = [
  ['file.open', 'Open File...', 'Mod-o'],
  ['file.new', 'New File', 'Mod-n'],
  ['file.save', 'Save', 'Mod-s'],
  ['file.saveAs', 'Save As...', 'Mod-Shift-s'],
  ['file.close', 'Close Tab', 'Mod-w'],
  ['mode.source', 'Mode: Source', 'Mod-1'],
  ['mode.live', 'Mode: Live', 'Mod-2'],
  ['mode.read', 'Mode: Read', 'Mod-3'],
  ['read.print', 'Print...', 'Mod-p'],
  ['file.exportPdf', 'Export as PDF...', undefined],
  ['file.exportHtml', 'Export as HTML...', undefined],
  ['format.bold', 'Bold', 'Mod-b'],
  ['format.italic', 'Italic', 'Mod-i'],
  ['format.strike', 'Strikethrough', 'Mod-Shift-x'],
  ['format.code', 'Inline code', 'Mod-e'],
  ['format.link', 'Link', 'Mod-Shift-k'],
  ['table.insert', 'Insert Table', undefined],
  ['table.rowBelow', 'Table: Add Row Below', undefined],
  ['table.rowAbove', 'Table: Add Row Above', undefined],
  ['table.rowRemove', 'Table: Remove Row', undefined],
  ['table.rowUp', 'Table: Move Row Up', undefined],
  ['table.rowDown', 'Table: Move Row Down', undefined],
  ['table.columnRight', 'Table: Add Column Right', undefined],
  ['table.columnLeft', 'Table: Add Column Left', undefined],
  ['table.columnRemove', 'Table: Remove Column', undefined],
  ['table.columnMoveLeft', 'Table: Move Column Left', undefined],
  ['table.columnMoveRight', 'Table: Move Column Right', undefined],
  ['table.align', 'Table: Line Up Columns', undefined],
  ['read.copyHtml', 'Copy as HTML', 'Mod-Shift-c'],
  ['view.wrap', 'Toggle Word Wrap', undefined],
  ['view.lineNumbers', 'Toggle Line Numbers', undefined],
  ['view.theme', 'Switch Theme', undefined],
  ['view.spelling', 'Toggle Spell Check', undefined],
  ['view.outline', 'Toggle Outline in Read', undefined],
  ['view.focus', 'Toggle Focus Mode', undefined],
  ['view.focusSentence', 'Toggle Focus on the Sentence', undefined],
  ['view.typewriter', 'Toggle Typewriter Mode', undefined],
  ['view.goal', 'Set Session Goal...', undefined],
  ['file.reopenSession', 'Toggle Reopening Files at Start', undefined],
  ['view.preferences', 'Preferences...', 'Mod-,'],
  ['view.fontSizeUp', 'Increase Font Size', 'Mod-='],
  ['view.fontSizeDown', 'Decrease Font Size', 'Mod--'],
  ['view.fontSizeReset', 'Reset Font Size', 'Mod-0'],
  ['lang.pick', 'Change Language...', undefined],
  ['indent.pick', 'Change Indentation...', undefined],
  ['enc.save', 'Save with Encoding...', undefined],
  ['eol.pick', 'Change Line Endings...', undefined],
  ['go.line', 'Go to Line...', 'Mod-g'],
  ['go.symbol', 'Go to Heading or Symbol...', 'Mod-Shift-o'],
  ['palette.toggle', 'Show Command Palette', 'Mod-k'],
  ['edit.find', 'Find...', 'Mod-f'],
  ['edit.replace', 'Replace...', 'Mod-h'],
  ['edit.duplicateLine', 'Duplicate Line', 'Shift-Alt-ArrowDown'],
  ['edit.moveLineUp', 'Move Line Up', 'Alt-ArrowUp'],
  ['edit.moveLineDown', 'Move Line Down', 'Alt-ArrowDown'],
  ['help.shortcuts', 'Keyboard Shortcuts', 'F1'],
  ['tab.next', 'Next Tab', 'Ctrl-Tab'],
  ['tab.previous', 'Previous Tab', 'Ctrl-Shift-Tab'],
  ['focus.nextRegion', 'Focus Next Region', 'F6'],
  ['focus.previousRegion', 'Focus Previous Region', 'Shift-F6'],
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n): [string, string, string] => [
    `tab.number:${n}`,
    `Go to Tab ${n}`,
    `Alt-${n}`,
  ]),
];

let f: CommandsFixture | null = null;

async function fixture(options?: Parameters<typeof createCommandsFixture>[0]): Promise<CommandsFixture> {
  f = await createCommandsFixture(options);
  return f;
}

afterEach(async () => {
  vi.restoreAllMocks();
  await f?.dispose();
  f = null;
});

const rows = (fx: CommandsFixture) => fx.table.commands.map((c) => [c.id, c.title, c.keys]);
const ids = (list: ReadonlyArray<[string, ...unknown[]]>) => list.map((r) => r[0]);

describe('the command table', () => {
  it('lists every command with its title and keys, in order, on a desktop that can export PDF', async () => {
    const fx = await fixture({ canExportPdf: true });
    expect(rows(fx)).toEqual(DESKTOP);
  });

  it('offers the exports through pandoc where the platform can run it, after the HTML export', async () => {
    const fx = await fixture({ canExportPdf: true });
    const platform = { ...fx.ctx.platform, exportWithPandoc: async () => {} };
    const withPandoc = createCommandTable({ ...fx.ctx, platform }).commands.map((c) => c.id);
    const at = withPandoc.indexOf('file.exportHtml');
    expect(withPandoc.slice(at, at + 6)).toEqual([
      'file.exportHtml',
      'file.exportDocx',
      'file.exportOdt',
      'file.exportEpub',
      'file.exportLatex',
      'file.exportPandocHtml',
    ]);
  });

  it.each([
    ['a desktop without PDF export', { canExportPdf: false }, ids(DESKTOP).filter((id) => id !== 'file.exportPdf')],
    [
      'a phone-sized platform',
      { isMobile: true, canExportPdf: false },
      [...ids(DESKTOP).filter((id) => id !== 'read.print' && id !== 'file.exportPdf'), 'file.share'],
    ],
    [
      'a browser, which keeps no session',
      { canExportPdf: false, keepsSession: false },
      ids(DESKTOP).filter((id) => id !== 'file.exportPdf' && id !== 'file.reopenSession'),
    ],
  ])('on %s it holds only the commands that platform can run', async (_name, options, expected) => {
    const fx = await fixture(options);
    expect(fx.table.commands.map((c) => c.id)).toEqual(expected);
    for (const id of ids(DESKTOP)) {
      if (!expected.includes(id)) expect(fx.table.find(id)).toBeUndefined();
    }
    expect(await fx.table.run('file.exportPdf')).toBe(options.canExportPdf);
  });

  it.each([
    [
      'a platform that converts legacy encodings',
      true,
      ['enc.reopen', 'enc.save'],
      ['utf-8', 'windows-1252', 'shift_jis'],
      ['utf-8', 'windows-1252', 'shift_jis'],
    ],
    ['a platform with the UTF forms only', false, ['enc.save'], [], ['utf-8', 'utf-16be']],
  ])('on %s it offers the encodings it can carry', async (_name, legacy, actions, reopen, convert) => {
    const fx = await fixture({ legacyEncodings: legacy });
    expect(fx.table.commands.some((c) => c.id === 'enc.reopen')).toBe(legacy);
    expect(fx.table.encodingActionCommands.map((c) => c.id)).toEqual(actions);
    const reopenIds = fx.table.reopenEncodingCommands.map((c) => c.id);
    for (const id of reopen) expect(reopenIds).toContain(`enc.reopen:${id}`);
    if (!legacy) expect(reopenIds).toEqual([]);
    const convertIds = fx.table.saveEncodingCommands.map((c) => c.id);
    for (const id of convert) expect(convertIds).toContain(`enc.convert:${id}`);
    // every encoding the host carries, or the four UTF forms
    expect(convertIds.length).toBe(legacy ? ENCODINGS.length : 4);
    expect(fx.table.eolCommands.map((c) => [c.id, c.title])).toEqual([
      ['eol.set:lf', 'LF (Linux, macOS)'],
      ['eol.set:crlf', 'CRLF (Windows)'],
    ]);
  });

  it('ends with an unbound Share on a phone, which shares a saved document and skips an untitled one', async () => {
    const fx = await fixture({ isMobile: true });
    const share = fx.table.commands.at(-1)!;
    expect([share.id, share.title, share.keys]).toEqual(['file.share', 'Share File...', undefined]);

    fx.h.store.newUntitled();
    await share.run();
    expect(fx.h.platform.shares).toEqual([]);

    const path = await fx.openFile('notes.md', '# notes');
    await share.run();
    expect(fx.h.platform.shares).toEqual([path]);

    fx.h.platform.shareDocument = () => Promise.reject('sharing was refused');
    await share.run();
    expect(fx.toasts).toEqual(['sharing was refused']);
  });

  it('offers one language command per registry entry, in order, without keys', async () => {
    const fx = await fixture();
    expect(fx.table.languageCommands.map((c) => [c.id, c.title, c.keys])).toEqual(
      languageRegistry.map((lang) => [`lang.set:${lang.id}`, lang.name, undefined]),
    );
    expect(fx.table.find('lang.set:python')?.title).toBe('Python');
    expect(fx.table.find('lang.set:plaintext')).toBeUndefined();
    expect(await fx.table.run('no.such.command')).toBe(false);
  });

  it('sets the active document language with a language command, and does nothing without one', async () => {
    const fx = await fixture();
    expect(await fx.table.run('lang.set:python')).toBe(true);
    expect(fx.h.prefs.overrides).toEqual({});

    const path = await fx.openFile('build.txt', 'print(1)\n');
    await fx.table.run('lang.set:python');
    expect(fx.h.store.getActive()!.languageId).toBe('python');
    expect(fx.h.prefs.overrides).toEqual({ [path]: 'python' });
  });
});

describe('command actions', () => {
  it.each([
    ['mode.source', ['setMode source']],
    ['mode.live', ['setMode live']],
    ['mode.read', ['setMode read']],
    ['lang.pick', ['openPalette languages']],
    ['indent.pick', ['openPalette indentation']],
    ['enc.save', ['openPalette saveEncoding']],
    ['eol.pick', ['openPalette eol']],
    ['enc.pick', ['openPalette saveEncoding']],
    ['go.line', ['openPalette commands']],
    ['go.symbol', ['openPalette outline']],
    ['palette.toggle', ['togglePalette']],
    ['edit.find', ['openSearch find']],
    ['edit.replace', ['openSearch replace']],
  ])('%s reaches %j', async (id, expected) => {
    const fx = await fixture();
    await fx.table.run(id);
    expect(fx.calls).toEqual(expected);
    expect(fx.toasts).toEqual([]);
  });

  it('without an active document, the document commands do nothing and say nothing', async () => {
    const fx = await fixture({ context: { htmlForClipboard: async (text) => `<article>${text}</article>` } });
    for (const id of ['file.save', 'file.saveAs', 'file.close', 'read.copyHtml']) await fx.table.run(id);
    for (const id of ['format.bold', 'format.italic', 'format.strike', 'format.code', 'format.link']) {
      await fx.table.run(id);
    }
    expect(fx.toasts).toEqual([]);
    expect(fx.calls).toEqual([]);
    expect(fx.h.platform.saveSuggestions).toEqual([]);
  });

  it('formats Markdown documents only, naming the transform', async () => {
    const fx = await fixture();
    await fx.openFile('data.json', '{"a": 1}\n');
    await fx.table.run('format.bold');
    expect(fx.toasts).toEqual(['Formatting works in Markdown files']);
    expect(fx.calls).toEqual([]);

    await fx.openFile('notes.md', 'word\n');
    fx.toasts.length = 0;
    for (const id of ['format.bold', 'format.italic', 'format.strike', 'format.code', 'format.link']) {
      await fx.table.run(id);
    }
    expect(fx.calls).toEqual(['format bold', 'format italic', 'format strike', 'format code', 'format link']);
    expect(fx.toasts).toEqual([]);
  });

  it('opens, creates, saves and closes documents through the flows', async () => {
    const fx = await fixture();
    const path = await fx.h.write('notes.md', '# notes\n');
    fx.h.platform.openAnswers.push([path]);
    await fx.table.run('file.open');
    const opened = fx.h.store.getActive()!;
    expect(opened.path).toBe(path);

    fx.h.mount(opened);
    fx.h.type(opened, '# notes\nmore\n');
    await fx.table.run('file.save');
    expect(await fs.readFile(path, 'utf8')).toBe('# notes\nmore\n');
    expect(fx.toasts).toEqual(['Saved']);

    await fx.table.run('file.new');
    const untitled = fx.h.store.getActive()!;
    expect(untitled.path).toBeNull();
    fx.h.mount(untitled);
    const copy = fx.h.platform.file('copy.md');
    fx.h.platform.saveAnswers.push(copy);
    await fx.table.run('file.saveAs');
    expect(fx.h.store.getActive()!.path).toBe(copy);

    await fx.table.run('file.close');
    expect(fx.h.store.getAll().map((d) => d.path)).toEqual([path]);
  });

  it('cycles the tabs both ways around the ends and picks one by its place', async () => {
    const fx = await fixture();
    for (const name of ['a.txt', 'b.txt', 'c.txt']) await fx.openFile(name, `${name}\n`);
    const active = () => fx.h.store.getActive()!.name;
    const steps: Array<[string, string]> = [
      ['tab.next', 'a.txt'],
      ['tab.next', 'b.txt'],
      ['tab.previous', 'a.txt'],
      ['tab.previous', 'c.txt'],
      ['tab.number:2', 'b.txt'],
      ['tab.number:1', 'a.txt'],
      ['tab.number:4', 'a.txt'],
      ['tab.number:3', 'c.txt'],
    ];
    const seen: Array<[string, string]> = [];
    for (const [id] of steps) {
      await fx.table.run(id);
      seen.push([id, active()]);
    }
    expect(seen).toEqual(steps);
  });

  it('steps the font size within its bounds and resets it, showing the size each time', async () => {
    const fx = await fixture();
    const sizes: number[] = [];
    for (const id of [
      'view.fontSizeReset',
      'view.fontSizeUp',
      'view.fontSizeUp',
      'view.fontSizeReset',
      'view.fontSizeDown',
    ]) {
      await fx.table.run(id);
      sizes.push(fx.h.prefs.fontSize);
    }
    expect(sizes).toEqual([15, 16, 17, 15, 14]);
    expect(fx.toasts).toEqual(['Font size 15', 'Font size 16', 'Font size 17', 'Font size 15', 'Font size 14']);
    expect(fx.calls.filter((c) => c === 'applyFontSize')).toHaveLength(4);
  });

  it('shows a failing close as a toast and keeps the document', async () => {
    const fx = await fixture();
    const path = await fx.openFile('notes.md', 'a\n');
    const doc = fx.h.store.getActive()!;
    fx.h.type(doc, 'b\n');
    await fs.rm(fx.h.platform.dir, { recursive: true });
    fx.h.answers.push('save');
    await fx.table.run('file.close');
    expect(fx.h.store.getAll().map((d) => d.path)).toEqual([path]);
    expect(fx.toasts).toHaveLength(1);
    expect(fx.toasts[0]).toMatch(/^Could not save notes\.md: /);
  });

  it.each([
    ['view.fontSizeUp', 23, 24, true],
    ['view.fontSizeUp', 24, 24, false],
    ['view.fontSizeDown', 11, 11, false],
    ['view.fontSizeDown', 15, 14, true],
  ])('%s from %i gives %i and always shows the size', async (id, from, to, changed) => {
    const fx = await fixture();
    fx.h.prefs.fontSize = from;
    await fx.table.run(id);
    expect(fx.h.prefs.fontSize).toBe(to);
    expect(fx.toasts).toEqual([`Font size ${to}`]);
    // A change goes through the preference update (applied and stored); an unchanged size does not.
    expect(fx.calls).toEqual(changed ? ['applyFontSize'] : []);
    if (changed) {
      await vi.waitFor(async () => expect(await fx.h.platform.prefs.get('prefs')).toMatchObject({ fontSize: to }));
    }
  });

  it('toggles wrap and line numbers with their toasts, and switches the theme', async () => {
    const fx = await fixture();
    await fx.table.run('view.wrap');
    await fx.table.run('view.wrap');
    await fx.table.run('view.lineNumbers');
    expect(fx.toasts).toEqual(['Word wrap off', 'Word wrap on', 'Line numbers off']);
    expect([fx.h.prefs.wrap, fx.h.prefs.lineNumbers]).toEqual([true, false]);
    expect(fx.calls.filter((c) => c === 'remountEditor')).toHaveLength(3);

    await fx.table.run('view.theme');
    expect(fx.h.prefs.theme).toBe('ink');
    await fx.table.run('view.theme');
    expect(fx.h.prefs.theme).toBe('night');
  });
});

describe('print and PDF export', () => {
  it('prepares the page before printing, and shows a failing print', async () => {
    const fx = await fixture();
    fx.h.platform.printDocument = async () => void fx.calls.push('printDocument');
    await fx.table.run('read.print');
    expect(fx.calls).toEqual(['preparePrint', 'printDocument']);

    fx.h.platform.printDocument = () => Promise.reject('no printer');
    await fx.table.run('read.print');
    expect(fx.toasts).toEqual(['no printer']);
  });

  it.each([
    ['notes.md', 'notes.pdf'],
    ['archive.tar.gz', 'archive.tar.pdf'],
    ['.bashrc', 'untitled.pdf'],
    ['README', 'README.pdf'],
    ['Untitled.md', 'Untitled.pdf'],
    [null, 'untitled.pdf'],
  ])('suggests %s as %s', (name, expected) => {
    expect(pdfSaveName(name)).toBe(expected);
  });

  /** A host stand-in that writes a small PDF where it is told to. */
  function writePdfs(fx: CommandsFixture): string[] {
    const written: string[] = [];
    fx.h.platform.exportPdf = async (path) => {
      fx.calls.push('exportPdf');
      await fs.writeFile(path, '%PDF-1.4\n');
      written.push(path);
    };
    return written;
  }

  it.each([
    ['out', 'out.pdf'],
    ['OUT.PDF', 'OUT.PDF'],
    ['report.pdf', 'report.pdf'],
  ])('exports to the chosen name %s as %s and says so', async (chosen, file) => {
    const fx = await fixture();
    await fx.openFile('notes.md', '# notes\n');
    const written = writePdfs(fx);
    fx.h.platform.saveAnswers.push(fx.h.platform.file(chosen));
    await fx.table.run('file.exportPdf');
    expect(fx.h.platform.saveSuggestions).toEqual(['notes.pdf']);
    expect(written).toEqual([fx.h.platform.file(file)]);
    expect(await fs.readFile(fx.h.platform.file(file), 'utf8')).toMatch(/^%PDF/);
    expect(fx.calls).toEqual(['preparePrint', 'exportPdf']);
    expect(fx.toasts).toEqual([`Exported ${file}`]);
  });

  it('suggests untitled.pdf without a document, and a cancelled pick ends silently', async () => {
    const fx = await fixture();
    const written = writePdfs(fx);
    await fx.table.run('file.exportPdf');
    expect(fx.h.platform.saveSuggestions).toEqual(['untitled.pdf']);
    expect(written).toEqual([]);
    expect(fx.calls).toEqual([]);
    expect(fx.toasts).toEqual([]);
  });

  it('reports a failed export with the host text and never as exported', async () => {
    const fx = await fixture();
    fx.h.platform.saveAnswers.push(fx.h.platform.file('out.pdf'));
    await fx.table.run('file.exportPdf');
    expect(fx.toasts).toEqual(['PDF export is not available here']);
  });
});

describe('copy as HTML', () => {
  function clipboard(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  }

  afterEach(() => {
    Reflect.deleteProperty(navigator, 'clipboard');
  });

  it('writes the article of the active text and says so', async () => {
    const copied: string[] = [];
    clipboard(async (text) => void copied.push(text));
    const fx = await fixture({ context: { htmlForClipboard: async (text) => `<article>${text.trim()}</article>` } });
    await fx.openFile('main.py', 'print(1)\n');
    await fx.table.run('read.copyHtml');
    expect(copied).toEqual(['<article>print(1)</article>']);
    expect(fx.toasts).toEqual(['Article HTML copied']);
  });

  it('shows a refused clipboard, and does nothing while no clipboard module is there', async () => {
    clipboard(() => Promise.reject(new Error('Document is not focused.')));
    const fx = await fixture({ context: { htmlForClipboard: async (text) => text } });
    await fx.openFile('notes.md', 'a\n');
    await fx.table.run('read.copyHtml');
    expect(fx.toasts).toEqual(['Document is not focused.']);

    const bare = await createCommandsFixture();
    try {
      await bare.openFile('notes.md', 'a\n');
      await bare.table.run('read.copyHtml');
      expect(bare.toasts).toEqual([]);
    } finally {
      await bare.dispose();
    }
  });
});
