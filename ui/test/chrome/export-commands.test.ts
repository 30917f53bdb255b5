import { describe, expect, test } from 'vitest';
import { exportSaveName, exportTitle, exportWithPandoc, type ExportContext } from '../../src/chrome/export-commands';
import type { DocumentRecord, PandocExport } from '../../src/base/types';

describe('exports', () => {
  test.each([
    ['notes.md', 'docx', 'notes.docx'],
    ['a.b.markdown', 'tex', 'a.b.tex'],
    ['.bashrc', 'html', 'untitled.html'],
    [null, 'epub', 'untitled.epub'],
  ])('%s is offered as %s → %s', (name, extension, expected) => {
    expect(exportSaveName(name, extension)).toBe(expected);
  });

  test.each([
    ['---\ntitle: "Field Notes"\nauthor: A\n---\n\n# Heading\n', 'Field Notes'],
    // Without a title in it, the front matter is not read as a heading.
    ['---\nauthor: A\n---\n\nText\n\n## Second\n', 'Second'],
    ['Text only\n', 'notes.md'],
  ])('the page title of %j is %s', (text, expected) => {
    expect(exportTitle({ name: 'notes.md', languageId: 'markdown' }, text)).toBe(expected);
  });

  test('pandoc gets the text, the format and the folder; Escape stops it and says so', async () => {
    const asked: PandocExport[] = [];
    let cancelled = 0;
    let stop: (err: Error) => void = () => {};
    const toasts: string[] = [];
    const doc = { id: '1', name: 'notes.md', path: '/home/me/notes.md', languageId: 'markdown' } as DocumentRecord;
    const ctx: ExportContext = {
      platform: {
        pickSave: async () => '/home/me/out',
        exportWithPandoc: (request) => {
          asked.push(request);
          return new Promise((_, reject) => (stop = reject));
        },
        cancelExport: async () => {
          cancelled += 1;
          stop(new Error('The export was stopped'));
        },
      },
      docs: { getActive: () => doc },
      saveName: () => 'notes.md',
      saveFolder: () => '/home/me',
      activeText: () => '# Notes\n',
      toast: (text) => void toasts.push(text),
    };
    const running = exportWithPandoc(ctx, 'docx');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(asked).toEqual([{ path: '/home/me/out.docx', format: 'docx', text: '# Notes\n', folder: '/home/me' }]);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await running;
    expect(cancelled).toBe(1);
    expect(toasts).toEqual(['Export of out.docx cancelled']);
  });
});
