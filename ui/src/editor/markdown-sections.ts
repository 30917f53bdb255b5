// The Markdown parser of the editor, run section by section. A top-level
// ATX heading after a blank line starts a new section; each section is
// parsed alone, and a later parse takes every section whose text is
// unchanged from the tree before. So a keystroke in a long document parses
// the section it is in, not the whole list of the document's blocks, which
// the Markdown parser's own reuse rebuilds (and balances) at every change.
//
// A section parsed alone gives the same nodes as the whole document does
// when nothing is left open at its end: a heading at the start of a line,
// after a blank line, ends every paragraph, list, quote and table before
// it. What can run on past it (an unclosed code fence, an HTML block that
// waits for its end marker) is seen in the section's tree as a last node
// that reaches the blank line; that section is then parsed again over more
// of the text, doubling its length each time until it closes.
//
// The sections are kept in runs, each ending after a section picked at
// random when it was parsed (one in RUN), so that a run reads the same
// before and after an edit elsewhere and a parse takes whole runs of the
// tree before: what a keystroke builds grows with the number of runs.

import { NodeType, Parser, Tree, type Input, type PartialParse, type TreeFragment } from '@lezer/common';

// Children per node of the tree that holds the sections, so that finding a
// position goes down a few levels instead of along thousands of sections.
const BRANCH = 8;
// A section at least this long is parsed with the fragments of the tree
// before, and may stop where the editor asks: the Markdown parser's own
// reuse then does what it can inside it (a document without headings).
const LARGE_SECTION = 65536;
// A blank line longer than this before a heading is not looked for.
const BLANK_LOOKBACK = 256;
const SCAN_WINDOW = 16384;

// One section in this many, on average, ends a run.
const RUN = 32;

const CLOSED = 1;
const PARTIAL = 2;

interface Run {
  /** Where each section starts, from the start of the run. */
  starts: number[];
  /** Each section's nodes under one anonymous node. */
  trees: Tree[];
  /** CLOSED: nothing is left open at its end; PARTIAL: cut short by a stop, not to be taken again. */
  flags: number[];
  length: number;
  partial: boolean;
  /** The sections under one balanced anonymous node. */
  tree: Tree;
}

interface Layout {
  /** Where each run starts, in the tree's positions. */
  starts: number[];
  runs: Run[];
}

const layouts = new WeakMap<Tree, Layout>();
// The sections after which a run ends.
const runEnds = new WeakSet<Tree>();
let pick = 0x2545f491;
function picked(): boolean {
  pick ^= pick << 13;
  pick ^= pick >>> 17;
  pick ^= pick << 5;
  return (pick >>> 0) % RUN === 0;
}

const HEADING = /^#{1,6}(?:[ \t\n]|$)/;
const BOUNDARY = /\n[ \t]*\n#{1,6}(?:[ \t\n]|$)/g;

/** Whether a section may start at `pos`: an ATX heading at the start of a line after a blank line. */
export function isBoundary(input: Input, pos: number): boolean {
  if (pos <= 0 || pos >= input.length) return false;
  if (!HEADING.test(input.read(pos, Math.min(input.length, pos + 8)))) return false;
  // Most blank lines are empty: a short look back first.
  for (const back of [16, BLANK_LOOKBACK]) {
    const from = Math.max(0, pos - 1 - back);
    const before = input.read(from, pos);
    if (!before.endsWith('\n')) return false;
    let i = before.length - 2;
    while (i >= 0 && (before[i] === ' ' || before[i] === '\t')) i--;
    if (i >= 0) return before[i] === '\n';
    if (from === 0) return false;
  }
  return false;
}

/** The first section start after `from`, or the end of the input. */
export function nextBoundary(input: Input, from: number): number {
  const length = input.length;
  // Sections are mostly short: the window grows from a small one.
  for (
    let start = Math.max(0, from - BLANK_LOOKBACK), size = 1024;
    start < length;
    size = Math.min(2 * size, SCAN_WINDOW)
  ) {
    const end = Math.min(length, start + size);
    // A few characters past the window, so that a heading mark cut at its
    // edge is not taken for one at the end of the text.
    const text = input.read(start, Math.min(length, end + 8));
    BOUNDARY.lastIndex = 0;
    for (let m; (m = BOUNDARY.exec(text));) {
      const at = start + m.index + m[0].lastIndexOf('\n') + 1;
      if (at >= end) break;
      if (at > from) return at;
      BOUNDARY.lastIndex = m.index + 1;
    }
    if (end >= length) break;
    start = end - BLANK_LOOKBACK;
  }
  return length;
}

/** A balanced tree over `trees`, under a node of `type`. */
function balanced(type: NodeType, trees: Tree[], starts: number[], length: number): Tree {
  let nodes = trees;
  let positions = starts;
  while (nodes.length > BRANCH) {
    const up: Tree[] = [];
    const upPositions: number[] = [];
    for (let i = 0; i < nodes.length; i += BRANCH) {
      const j = Math.min(nodes.length, i + BRANCH);
      const base = positions[i]!;
      const last = nodes[j - 1]!;
      const childPositions = positions.slice(i, j).map((p) => p - base);
      up.push(new Tree(NodeType.none, nodes.slice(i, j), childPositions, positions[j - 1]! + last.length - base));
      upPositions.push(base);
    }
    nodes = up;
    positions = upPositions;
  }
  return new Tree(type, nodes, positions, length);
}

class SectionParse implements PartialParse {
  private pos = 0;
  private readonly runs: Run[] = [];
  private readonly runStarts: number[] = [];
  // The run being gathered: where it starts, and its sections so far.
  private runFrom = 0;
  private starts: number[] = [];
  private trees: Tree[] = [];
  private flags: number[] = [];
  private inner: PartialParse | null = null;
  private sectionFrom = 0;
  private sectionTo = 0;
  private large = false;
  private cut = false;
  private fragmentIndex = 0;
  stoppedAt: number | null = null;

  constructor(
    private readonly parser: SectionParser,
    private readonly input: Input,
    private readonly fragments: readonly TreeFragment[],
  ) {}

  get parsedPos(): number {
    return this.inner ? Math.max(this.sectionFrom, this.inner.parsedPos) : this.pos;
  }

  stopAt(pos: number): void {
    this.stoppedAt = pos;
    if (this.inner && this.large) this.stopInner(pos);
  }

  private stopInner(pos: number): void {
    const inner = this.inner!;
    const at = Math.max(pos, this.sectionFrom);
    if (inner.stoppedAt === null || inner.stoppedAt > at) inner.stopAt(at);
  }

  advance(): Tree | null {
    if (this.inner) {
      const tree = this.inner.advance();
      if (tree) this.sectionParsed(tree);
      return null;
    }
    if (!this.cut) this.reuse();
    const length = this.input.length;
    if (this.cut || this.pos >= length || (this.stoppedAt !== null && this.pos >= this.stoppedAt)) return this.finish();
    this.startSection(this.pos, nextBoundary(this.input, this.pos));
    return null;
  }

  private push(tree: Tree, from: number, flags: number): void {
    if (this.trees.length === 0) this.runFrom = from;
    this.starts.push(from - this.runFrom);
    this.trees.push(tree);
    this.flags.push(flags);
    this.pos = from + tree.length;
    if (runEnds.has(tree)) this.closeRun();
  }

  private closeRun(): void {
    const { trees, starts, flags } = this;
    if (trees.length === 0) return;
    const length = this.pos - this.runFrom;
    const partial = flags.some((f) => f & PARTIAL);
    const tree = balanced(NodeType.none, trees, starts, length);
    this.runs.push({ starts, trees, flags, length, partial, tree });
    this.runStarts.push(this.runFrom);
    this.starts = [];
    this.trees = [];
    this.flags = [];
  }

  /** Whether a section (or run) ending at `end` with `flags` may be followed there. */
  private mayEnd(end: number, flags: number, followed: boolean): boolean {
    if (end >= this.input.length) return true;
    return (flags & CLOSED) !== 0 && (followed || isBoundary(this.input, end));
  }

  /** Takes the unchanged runs and sections of the tree before that start where the parse stands. */
  private reuse(): void {
    const { input, fragments } = this;
    const length = input.length;
    let layout: Layout | undefined;
    let runIndex = -1;
    let index = -1;
    while (this.pos < length) {
      const pos = this.pos;
      while (this.fragmentIndex < fragments.length && fragments[this.fragmentIndex]!.to <= pos) {
        this.fragmentIndex++;
        layout = undefined;
      }
      const fragment = fragments[this.fragmentIndex];
      if (!fragment || fragment.from > pos) return;
      const at = pos + fragment.offset;
      if (!layout) {
        layout = layouts.get(fragment.tree);
        if (!layout) return;
        runIndex = -1;
      }
      let run = layout.runs[runIndex];
      if (!run || layout.starts[runIndex]! + run.starts[index]! !== at) {
        runIndex = findRun(layout.starts, at);
        run = layout.runs[runIndex];
        index = run ? findStart(run.starts, at - layout.starts[runIndex]!) : -1;
        if (index < 0) return;
      }
      run = run!;
      // The next section of the tree before, and whether it starts in the
      // same unchanged text (then it still may, with nothing to check).
      const nextAt = (i: number, r: number) =>
        i + 1 < layout!.runs[r]!.trees.length
          ? layout!.starts[r]! + layout!.runs[r]!.starts[i + 1]!
          : layout!.starts[r + 1];
      const last = run.trees.length - 1;
      if (index === 0 && this.trees.length === 0 && !run.partial && runEnds.has(run.trees[last]!)) {
        const end = pos + run.length;
        const followed = layout.starts[runIndex + 1] === at + run.length && end + 8 <= fragment.to;
        if (end <= fragment.to && this.mayEnd(end, run.flags[last]!, followed)) {
          this.runs.push(run);
          this.runStarts.push(pos);
          this.pos = end;
          runIndex++;
          index = 0;
          continue;
        }
      }
      const tree = run.trees[index]!;
      const flags = run.flags[index]!;
      const end = pos + tree.length;
      if (end > fragment.to || flags & PARTIAL) return;
      const followed = nextAt(index, runIndex) === at + tree.length && end + 8 <= fragment.to;
      if (!this.mayEnd(end, flags, followed)) return;
      this.push(tree, pos, flags);
      if (++index > last) {
        runIndex++;
        index = 0;
      }
    }
  }

  private startSection(from: number, to: number): void {
    this.sectionFrom = from;
    this.sectionTo = to;
    this.large = to - from >= LARGE_SECTION;
    this.inner = this.parser.inner.startParse(this.input, this.large ? this.fragments : [], [{ from, to }]);
    if (this.large && this.stoppedAt !== null) this.stopInner(this.stoppedAt);
  }

  private sectionParsed(document: Tree): void {
    const inner = this.inner!;
    this.inner = null;
    const from = this.sectionFrom;
    const to = this.sectionTo;
    const section = new Tree(NodeType.none, document.children, document.positions, document.length);
    if (picked()) runEnds.add(section);
    if (inner.stoppedAt !== null && inner.stoppedAt < to) {
      this.push(section, from, PARTIAL);
      this.cut = true;
      return;
    }
    const closed = closedAtEnd(this.input, document, from, to);
    if (!closed && to < this.input.length) {
      this.startSection(from, nextBoundary(this.input, Math.max(to + 1, from + 2 * (to - from)) - 1));
      return;
    }
    this.push(section, from, closed ? CLOSED : 0);
  }

  private finish(): Tree {
    this.closeRun();
    const { runs, runStarts } = this;
    const top = balanced(
      this.parser.topType,
      runs.map((run) => run.tree),
      runStarts,
      this.pos,
    );
    layouts.set(top, { starts: runStarts, runs });
    return top;
  }
}

/** The last run starting at or before `pos`, or -1. */
function findRun(starts: readonly number[], pos: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  if (hi < 0 || starts[0]! > pos) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= pos) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

function findStart(starts: readonly number[], pos: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const at = starts[mid]!;
    if (at === pos) return mid;
    if (at < pos) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

/**
 * Whether a section's text leaves nothing open at its end: its last line is
 * blank and no top-level node reaches into it.
 */
function closedAtEnd(input: Input, document: Tree, from: number, to: number): boolean {
  const end = to < input.length ? to - 1 : to;
  const tail = input.read(Math.max(from, end - BLANK_LOOKBACK), end);
  const lineStart = tail.lastIndexOf('\n');
  if (lineStart < 0 || tail.slice(lineStart + 1).trim() !== '') return false;
  const blankFrom = end - (tail.length - lineStart - 1);
  const last = document.topNode.lastChild;
  return !last || from + last.to < blankFrom;
}

/**
 * Calls `f` with each section of a tree of this parser that overlaps
 * `from`–`to`, in order, and where it starts; false for any other tree.
 */
export function forEachSection(
  top: Tree,
  from: number,
  to: number,
  f: (section: Tree, start: number) => void,
): boolean {
  const layout = layouts.get(top);
  if (!layout) return false;
  for (let r = Math.max(0, findRun(layout.starts, from)); r < layout.runs.length; r++) {
    const run = layout.runs[r]!;
    const runStart = layout.starts[r]!;
    if (runStart >= to) break;
    if (runStart + run.length <= from) continue;
    for (let i = 0; i < run.trees.length; i++) {
      const start = runStart + run.starts[i]!;
      if (start >= to) break;
      if (start + run.trees[i]!.length > from) f(run.trees[i]!, start);
    }
  }
  return true;
}

/** A parser that runs `inner` (a Markdown parser) section by section over whole documents. */
export class SectionParser extends Parser {
  readonly topType: NodeType;

  constructor(readonly inner: Parser) {
    super();
    this.topType = inner.parse('').type;
  }

  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    // Nested in another language, over ranges: the Markdown parser alone.
    if (ranges.length !== 1 || ranges[0]!.from !== 0 || ranges[0]!.to !== input.length) {
      return this.inner.startParse(input, fragments, ranges);
    }
    return new SectionParse(this, input, fragments);
  }
}
