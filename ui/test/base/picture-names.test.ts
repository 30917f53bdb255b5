import { describe, expect, it } from 'vitest';
import {
  droppedPictureName,
  isPictureFolder,
  isPicturePath,
  pastedPictureName,
  pictureLink,
} from '../../src/base/picture-names';

describe('picture names', () => {
  it('takes only folders that stay beside the document', () => {
    for (const ok of ['', 'assets', 'img/shots', 'Bilder', 'a_b-c.d']) expect(isPictureFolder(ok), ok).toBe(true);
    for (const bad of ['/tmp', '..', 'a/../b', 'a//b', '.hidden', 'a b', 'a/', 'x'.repeat(65), 3, null]) {
      expect(isPictureFolder(bad), String(bad)).toBe(false);
    }
  });

  it('names a pasted picture after the document and the local time, in characters a link takes', () => {
    const at = new Date(2027, 0, 5, 14, 22, 33);
    expect(pastedPictureName('notes.md', at)).toBe('notes-20270105-142233.png');
    expect(pastedPictureName('my notes (draft).md', at)).toBe('my-notes-draft-20270105-142233.png');
    expect(pastedPictureName('Übung.markdown', at)).toBe('Übung-20270105-142233.png');
    expect(pastedPictureName('.md', at)).toBe('md-20270105-142233.png');
  });

  it('keeps a dropped picture its own name and tells pictures by their extension', () => {
    expect(droppedPictureName('/home/a/Screen Shot 1.PNG')).toBe('Screen-Shot-1.png');
    expect(['/a/b.png', '/a/b.JPG', '/a/c.svg'].every(isPicturePath)).toBe(true);
    expect(['/a/b.txt', '/a/png', '/a.png/b', '/a/b.md'].some(isPicturePath)).toBe(false);
    expect(pictureLink('assets', 'a.png')).toBe('![](assets/a.png)');
    expect(pictureLink('', 'a.png')).toBe('![](a.png)');
  });
});
