// The boxes that hold a long article's chunks. Thousands of boxes in one
// article take the engine half a second to lay out, so the chunks come in
// groups: a group stands as one empty box of its chunks' guessed height
// until one of its chunks is wanted, and only then gets a box per chunk.

/** Chunks per group. */
export const GROUP_SIZE = 32;

/** A first guess at a chunk's height per source line, before it has been laid out. */
export const LINE_HEIGHT_GUESS = 18;

export interface ChunkBoxes {
  readonly count: number;
  /** The groups, in order, to be put in the article. */
  readonly groups: readonly HTMLElement[];
  /** The box of a chunk, its group opened first when it is still closed. */
  box(index: number): HTMLElement;
  /**
   * The first chunk whose box reaches below `y` (a viewport coordinate),
   * opening only the group that holds it; the last chunk when none does.
   */
  firstBelow(y: number): number;
}

export function createChunkBoxes(doc: Document, lineCounts: readonly number[]): ChunkBoxes {
  const count = lineCounts.length;
  const guess = (i: number) => Math.max(1, lineCounts[i]) * LINE_HEIGHT_GUESS;
  const boxes: Array<HTMLElement | null> = new Array<HTMLElement | null>(count).fill(null);
  const groups: HTMLElement[] = [];
  for (let from = 0; from < count; from += GROUP_SIZE) {
    const group = doc.createElement('div');
    group.className = 'ne-read-group';
    let height = 0;
    for (let i = from; i < Math.min(count, from + GROUP_SIZE); i++) height += guess(i);
    group.style.height = `${height}px`;
    groups.push(group);
  }

  function open(g: number): void {
    const group = groups[g];
    if (boxes[g * GROUP_SIZE]) return;
    const made: HTMLElement[] = [];
    for (let i = g * GROUP_SIZE; i < Math.min(count, (g + 1) * GROUP_SIZE); i++) {
      const box = doc.createElement('div');
      box.className = 'ne-read-chunk';
      box.style.height = `${guess(i)}px`;
      boxes[i] = box;
      made.push(box);
    }
    group.style.removeProperty('height');
    group.append(...made);
  }

  return {
    count,
    groups,
    box(index) {
      open(Math.floor(index / GROUP_SIZE));
      return boxes[index]!;
    },
    firstBelow(y) {
      // The groups stand one under the other, and so do a group's boxes.
      let low = 0;
      let high = groups.length;
      while (low < high) {
        const mid = (low + high) >> 1;
        if (groups[mid].getBoundingClientRect().bottom <= y) low = mid + 1;
        else high = mid;
      }
      if (low >= groups.length) return count - 1;
      open(low);
      const last = Math.min(count, (low + 1) * GROUP_SIZE) - 1;
      for (let i = low * GROUP_SIZE; i < last; i++) if (boxes[i]!.getBoundingClientRect().bottom > y) return i;
      return last;
    },
  };
}
