import { describe, expect, it } from 'vitest';
import { damageNotice } from '../../src/app/store-damage';

const moved = { path: '/d/prefs.json', movedTo: '/d/prefs.json.damaged-20270105T010203Z', reason: 'it is empty' };

describe('damageNotice', () => {
  it('names the file, where it went and what was kept, in the words of what the keys hold', () => {
    const cases: Array<[string[], string]> = [
      [[], 'Nothing in it could be read.'],
      [['prefs'], 'Kept from it: the settings and recent files.'],
      [
        ['snap:0', 'session', 'prefs', 'snap:3'],
        'Kept from it: the settings and recent files, the files open last time, 2 unsaved texts.',
      ],
      [['snap:5', 'editor:x'], 'Kept from it: one unsaved text, one other entry.'],
    ];
    for (const [salvaged, line] of cases) {
      const notice = damageNotice({ ...moved, salvaged });
      expect(notice.title).toBe(
        'The preferences file /d/prefs.json could not be read (it is empty). It was moved aside, as prefs.json.damaged-20270105T010203Z in the same folder, and a fresh one was started.',
      );
      expect(notice.lines).toEqual([line]);
    }
  });

  it('says when the file could not be moved and why', () => {
    const notice = damageNotice({
      ...moved,
      movedTo: null,
      reason: 'it is a folder',
      notMoved: 'Permission denied',
      salvaged: [],
    });
    expect(notice.title).toMatch(
      /^The preferences file \/d\/prefs\.json could not be read \(it is a folder\) and could not be moved aside \(Permission denied\)\. Nothing will be written over it/,
    );
  });
});
