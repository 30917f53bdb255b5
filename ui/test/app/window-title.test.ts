import { describe, expect, it } from 'vitest';
import { READ_ONLY_LIMIT } from '../../src/app/documents';
import type { DocumentRecord } from '../../src/base/types';
import { windowTitle } from '../../src/app/window-title';

const doc = (over: Partial<DocumentRecord>): DocumentRecord => ({
  id: 'doc-1',
  path: '/home/me/notes.md',
  name: 'notes.md',
  languageId: 'markdown',
  dirty: false,
  encoding: 'utf-8',
  eol: 'lf',
  mtimeMs: 1,
  size: 10,
  imported: false,
  recoveredFrom: null,
  identity: null,
  ...over,
});

describe('the window title', () => {
  it.each([
    ['no document', null, 'Tolvane'],
    ['a saved document', doc({}), 'notes.md \u2014 Tolvane'],
    ['unsaved changes', doc({ dirty: true }), '\u2022 notes.md \u2014 Tolvane'],
    [
      'an untitled document',
      doc({ path: null, name: 'Untitled', size: null, dirty: true }),
      '\u2022 Untitled \u2014 Tolvane',
    ],
    ['a document over the size limit', doc({ size: READ_ONLY_LIMIT + 1 }), 'notes.md [Read Only] \u2014 Tolvane'],
    ['a document at the size limit', doc({ size: READ_ONLY_LIMIT }), 'notes.md \u2014 Tolvane'],
    [
      'a file that refuses writing, edited',
      doc({ writable: false, dirty: true }),
      '\u2022 notes.md [Read Only] \u2014 Tolvane',
    ],
  ])('%s', (_name, record, expected) => {
    expect(windowTitle(record)).toBe(expected);
  });
});
