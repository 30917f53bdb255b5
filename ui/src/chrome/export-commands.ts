// The exports besides PDF: standalone HTML from the reading view's own
// renderer, and Word, OpenDocument, EPUB, LaTeX and HTML through pandoc.
// Each asks where to write in the save dialog with the format's extension,
// shows its progress, stops on Escape and says how it went.

import { EXPORT_EXTENSIONS } from '../base/export-formats';
import { frontMatterLines } from '../base/front-matter';
import { WorkStopped, baseName, errorText } from '../base/names';
import { afterPaint } from '../base/paint';
import { strings } from '../base/strings';
import type { DocumentRecord, ExportFormat, Platform } from '../base/types';
import { pdfTitle } from './pdf-title';

const t = strings.commands;

/** What the exports reach of the command context. */
export interface ExportContext {
  platform: Pick<Platform, 'pickSave' | 'exportWithPandoc' | 'cancelExport'> & Partial<Pick<Platform, 'writeDocument'>>;
  docs: { getActive(): DocumentRecord | null };
  saveName(doc: DocumentRecord): string;
  saveFolder(doc: DocumentRecord): string | null;
  activeText(): string | null;
  toast(text: string): void;
  busy?(text: string): { (): void; paint?(): Promise<void> };
  /** The active document as one standalone HTML file (the reading view's renderer). */
  standaloneHtml?(title: string): Promise<string>;
}

/**
 * The file name offered for an export: the document's save name with its
 * last extension replaced by the format's (notes.md gives notes.docx, a
 * name that is all extension gives untitled.docx).
 */
export function exportSaveName(saveName: string | null, extension: string): string {
  const stem = (saveName ?? t.untitledPdf).replace(/\.[^./\\]+$/, '');
  return `${stem || t.untitledPdf}.${extension}`;
}

/**
 * The title a standalone page carries: the front matter's title, else the
 * first heading after it, else the document's name.
 */
export function exportTitle(doc: Pick<DocumentRecord, 'name' | 'languageId'>, text: string): string {
  const lines = text.split('\n', 1000);
  const count = frontMatterLines(lines.length, (n) => lines[n - 1] ?? '');
  for (let i = 1; i < count - 1; i++) {
    const title = /^title:\s*(["']?)(.*?)\1\s*$/.exec(lines[i]);
    if (title?.[2]) return title[2];
  }
  return pdfTitle(doc.name, doc.languageId, count ? lines.slice(count).join('\n') : text);
}

/** Asks where to write; the path with the format's extension, or null when the user cancelled. */
async function pickTarget(ctx: ExportContext, kind: ExportFormat, doc: DocumentRecord | null): Promise<string | null> {
  const extension = EXPORT_EXTENSIONS[kind];
  // The menu that started this is gone from the screen before the dialog.
  await afterPaint();
  const picked = await ctx.platform.pickSave(
    exportSaveName(doc ? ctx.saveName(doc) : null, extension),
    kind,
    doc ? ctx.saveFolder(doc) : null,
  );
  if (!picked) return null;
  return picked.toLowerCase().endsWith(`.${extension}`) ? picked : `${picked}.${extension}`;
}

/** Runs an export with its busy mark and its toast at the end. */
async function exporting(ctx: ExportContext, name: string, work: () => Promise<void>): Promise<void> {
  try {
    const working = ctx.busy?.(t.exporting(name));
    try {
      await working?.paint?.();
      await work();
    } finally {
      working?.();
    }
    // Only a write the platform confirmed is reported as exported.
    ctx.toast(t.exported(name));
  } catch (err) {
    ctx.toast(err instanceof WorkStopped ? t.exportStopped(name) : errorText(err));
  }
}

/** Standalone HTML from the reading view's renderer: needs no other program. */
export async function exportHtml(ctx: ExportContext): Promise<void> {
  const doc = ctx.docs.getActive();
  const render = ctx.standaloneHtml;
  if (!doc || !render || !ctx.platform.writeDocument) return;
  let path: string | null;
  try {
    path = await pickTarget(ctx, 'html', doc);
  } catch (err) {
    ctx.toast(errorText(err));
    return;
  }
  if (!path) return;
  const target = path;
  const name = baseName(target);
  const title = exportTitle(doc, ctx.activeText() ?? '');
  await exporting(ctx, name, async () => {
    const html = await render(title);
    // Through the document save's own path: atomic replace, UTF-8.
    await ctx.platform.writeDocument?.(target, html, { encoding: 'utf-8', eol: 'lf' });
  });
}

/** Through pandoc; Escape stops it, and the file is then left as it was. */
export async function exportWithPandoc(ctx: ExportContext, format: ExportFormat): Promise<void> {
  const doc = ctx.docs.getActive();
  const text = ctx.activeText();
  const run = ctx.platform.exportWithPandoc;
  if (!doc || text === null) return;
  if (!run) {
    ctx.toast(t.noPandoc);
    return;
  }
  let path: string | null;
  try {
    path = await pickTarget(ctx, format, doc);
  } catch (err) {
    ctx.toast(errorText(err));
    return;
  }
  if (!path) return;
  const target = path;
  const folder = doc.path ? doc.path.replace(/\/[^/]*$/, '') || '/' : null;
  await exporting(ctx, baseName(target), async () => {
    let stopped = false;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      stopped = true;
      void ctx.platform.cancelExport?.().catch(() => {});
    };
    globalThis.addEventListener?.('keydown', onKey, true);
    try {
      await run({ path: target, format, text, folder });
    } catch (err) {
      throw stopped ? new WorkStopped() : err;
    } finally {
      globalThis.removeEventListener?.('keydown', onKey, true);
    }
  });
}
