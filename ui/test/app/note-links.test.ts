import { describe, expect, it, vi } from 'vitest';
import { createNoteLinks, headingLine, normalPath } from '../../src/app/note-links';

describe('links between notes', () => {
  it.each([
    ['/a/b/../c.md', '/a/c.md'],
    ['/a/./b//c.md', '/a/b/c.md'],
    ['/../x.md', '/x.md'],
    ['a/../../x', '../x'],
  ])('normalPath(%s) is %s', (path, expected) => {
    expect(normalPath(path)).toBe(expected);
  });

  const text = ['# Plan', '', '```', '## Next steps', '```', '## Next Steps!', 'x', '### Café au lait ##', ''].join(
    '\n',
  );
  it.each([
    ['next-steps', 6], // the fenced one is code, not a heading
    ['Next Steps!', 6],
    ['café-au-lait', 8],
    ['plan', 1],
    ['nowhere', null],
  ])('heading %s is on line %s', (heading, line) => {
    expect(headingLine(text, heading)).toBe(line);
  });

  it('resolves against the document folder, says when the target is missing, and hands web links on', async () => {
    const opened: string[] = [];
    const lines: number[] = [];
    const external = vi.fn(async () => {});
    const follow = createNoteLinks({
      activePath: () => '/notes/index.md',
      exists: async (path) => path === '/notes/sub/plan b.md',
      open: async (path) => {
        opened.push(path);
        return '# Plan\n\n## Next steps\n';
      },
      goToLine: (line) => lines.push(line),
      openExternal: external,
    });
    await follow('sub/plan%20b.md#next-steps');
    expect(opened).toEqual(['/notes/sub/plan b.md']);
    expect(lines).toEqual([3]);
    await expect(follow('../gone.md')).rejects.toThrow('No file at /gone.md');
    // A rooted path is no link between notes: nothing opens, nothing is said.
    await follow('/etc/passwd');
    expect(opened).toEqual(['/notes/sub/plan b.md']);
    await follow('https://example.org');
    expect(external).toHaveBeenCalledWith('https://example.org');
  });
});
