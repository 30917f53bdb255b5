import { describe, expect, it } from 'vitest';
import { pdfTitle } from '../../src/chrome/pdf-title';

describe('pdfTitle', () => {
  it.each([
    ['the first ATX heading', 'Intro text\n\n## Getting *started* ##\n\n# Later', 'Getting started'],
    ['a setext heading', 'Release notes\n=============\n\ntext', 'Release notes'],
    ['a heading with code and a link', '# The `run` [command](cmd.md)', 'The run command'],
    ['not a heading inside a fence', '```\n# not this\n```\n# This one', 'This one'],
    ['a longer fence closes only with its own mark', '````\n```\n# no\n````\n# Yes', 'Yes'],
    ['no heading: the name', 'just a paragraph\n- a list\n---', 'notes.md'],
    ['an empty heading is passed over', '#\n\n# Real', 'Real'],
    ['a hash without a space is no heading', '#tag\n', 'notes.md'],
    ['the front matter title', '---\ntitle: "Field notes"\nauthor: Ann\n---\n# Heading', 'Field notes'],
    ['front matter without a title is no setext heading', '---\nauthor: Ann\n---\n\n# Heading', 'Heading'],
  ])('%s', (_case, text, title) => {
    expect(pdfTitle('notes.md', 'markdown', text)).toBe(title);
  });

  it('gives other documents their name', () => {
    expect(pdfTitle('tool.py', 'python', '# a comment\n')).toBe('tool.py');
    expect(pdfTitle('notes.md', 'markdown', null)).toBe('notes.md');
  });
});
