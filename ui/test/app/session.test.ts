// The stored session read back: what a damaged or older record gives.
import { describe, expect, it } from 'vitest';
import { parseSession } from '../../src/app/session';

describe('parseSession', () => {
  it.each([
    ['nothing stored', undefined, null],
    ['not a record', [1, 2], null],
    ['no file list', { active: 0 }, null],
    [
      'a JSON text',
      '{"files":[{"path":"/a.md","anchor":3,"head":5,"top":2}],"active":0,"mode":"read"}',
      {
        files: [{ path: '/a.md', anchor: 3, head: 5, top: 2 }],
        active: 0,
        mode: 'read',
      },
    ],
    [
      'entries without a path left out, twins once, bad numbers to the start',
      {
        files: [
          { path: '/a.md', anchor: -1, head: 2.5, top: 0 },
          { anchor: 4 },
          { path: '' },
          { path: '/b.py', anchor: 7 },
          { path: '/a.md', anchor: 9 },
          'x',
        ],
        active: 1,
        mode: 'live',
      },
      {
        files: [
          { path: '/a.md', anchor: 0, head: 0, top: 1 },
          { path: '/b.py', anchor: 7, head: 7, top: 1 },
        ],
        active: 1,
        mode: 'live',
      },
    ],
    [
      'an active index past the list and an unknown mode',
      { files: [{ path: '/a.md' }], active: 4, mode: 'preview' },
      { files: [{ path: '/a.md', anchor: 0, head: 0, top: 1 }], active: 0, mode: 'live' },
    ],
  ])('%s', (_name, stored, expected) => {
    expect(parseSession(stored)).toEqual(expected);
  });
});
