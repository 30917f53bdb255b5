import { describe, expect, it } from 'vitest';
import { createTreeModel } from '../../src/chrome/side-panel/tree-model';
import type { FolderEntry } from '../../src/base/types';

const dir = (name: string, more: Partial<FolderEntry> = {}): FolderEntry => ({ name, folder: true, ...more });
const file = (name: string, more: Partial<FolderEntry> = {}): FolderEntry => ({ name, folder: false, ...more });
const shown = (model: ReturnType<typeof createTreeModel>) =>
  model.rows().map((r) => `${'  '.repeat(r.depth)}${r.name}${r.folder ? (r.expanded ? '/-' : '/+') : ''}`);

describe('the tree model', () => {
  it('shows open folders below their rows, hides hidden and ignored entries unless asked, and forgets what went away', () => {
    const model = createTreeModel();
    model.setListing('', [dir('src'), dir('build', { ignored: true }), file('.env', { hidden: true }), file('a.md')]);
    expect(shown(model)).toEqual(['src/+', 'a.md']);

    model.setExpanded('src', true);
    expect(shown(model)).toEqual(['src/-', 'a.md']); // open, but not read yet
    model.setListing('src', [dir('lib'), file('main.c')]);
    model.setExpanded('src/lib', true);
    model.setListing('src/lib', [file('x.c')]);
    expect(shown(model)).toEqual(['src/-', '  lib/-', '    x.c', '  main.c', 'a.md']);
    expect(model.expandedFolders()).toEqual(['', 'src', 'src/lib']);

    model.showHidden = true;
    expect(shown(model)).toEqual(['src/-', '  lib/-', '    x.c', '  main.c', 'build/+', '.env', 'a.md']);
    expect(
      model
        .rows()
        .filter((r) => r.muted)
        .map((r) => r.path),
    ).toEqual(['build', '.env']);
    model.showHidden = false;

    // src/lib removed on disk: its listing and its open state go with it.
    model.setListing('src', [file('main.c')]);
    expect(model.listing('src/lib')).toBeUndefined();
    expect(model.isExpanded('src/lib')).toBe(false);
    expect(shown(model)).toEqual(['src/-', '  main.c', 'a.md']);

    model.setExpanded('src', false);
    expect(shown(model)).toEqual(['src/+', 'a.md']);
    // The root never closes.
    model.setExpanded('', false);
    expect(model.isExpanded('')).toBe(true);
  });
});
