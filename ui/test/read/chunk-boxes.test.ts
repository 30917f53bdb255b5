// A long article's boxes stand in groups: a closed group holds its chunks'
// guessed height in one box, and a chunk's box is made, with its whole
// group's, only when it is asked for, keeping the article's height.
import { describe, expect, test } from 'vitest';
import { GROUP_SIZE, LINE_HEIGHT_GUESS, createChunkBoxes } from '../../src/read/chunk-boxes';

const px = (el: HTMLElement) => Number.parseFloat(el.style.height);

describe('chunk boxes', () => {
  test.each([
    ['one chunk', 1],
    ['one full group', GROUP_SIZE],
    ['groups and a short last one', GROUP_SIZE * 3 + 5],
  ])('%s', (_name, count) => {
    const lineCounts = Array.from({ length: count }, (_, i) => (i % 9) + (i === 0 ? 0 : 1));
    const boxes = createChunkBoxes(document, lineCounts);
    expect(boxes.count).toBe(count);
    expect(boxes.groups).toHaveLength(Math.ceil(count / GROUP_SIZE));
    const guessed = lineCounts.reduce((sum, lines) => sum + Math.max(1, lines) * LINE_HEIGHT_GUESS, 0);
    expect(boxes.groups.reduce((sum, group) => sum + px(group), 0)).toBe(guessed);
    expect(boxes.groups.every((group) => group.childElementCount === 0)).toBe(true);

    // The last chunk: only its group opens, its boxes carrying the group's height.
    const last = boxes.groups.length - 1;
    const before = px(boxes.groups[last]);
    const box = boxes.box(count - 1);
    expect(box.parentElement).toBe(boxes.groups[last]);
    expect(boxes.groups[last].style.height).toBe('');
    const opened = Array.from(boxes.groups[last].children as HTMLCollectionOf<HTMLElement>);
    expect(opened).toHaveLength(count - last * GROUP_SIZE);
    expect(opened.reduce((sum, b) => sum + px(b), 0)).toBe(before);
    expect(boxes.groups.filter((group) => group.childElementCount > 0)).toHaveLength(1);
    // Asked again, the same box.
    expect(boxes.box(count - 1)).toBe(box);
    expect(boxes.box(last * GROUP_SIZE)).toBe(opened[0]);
  });
});
