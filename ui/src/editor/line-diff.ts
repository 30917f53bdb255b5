// The changes that turn one text into another, line by line: what a reload
// from disk puts into an editor, so that only the lines another program
// changed are replaced and the cursor, the selection and the scroll of the
// rest stay where they are. Myers' difference algorithm on the lines left
// between the common first and last ones; past a bound on the differences
// (a file rewritten as a whole) the middle is replaced in one piece.

export interface TextChange {
  /** Offsets in the old text. */
  from: number;
  to: number;
  insert: string;
}

/** Past this many differing lines the middle goes as one replacement: the search grows with its square. */
const MAX_EDITS = 1000;

function splitLines(text: string): string[] {
  const lines = text.split('\n');
  // Each line keeps its break, so that joining gives the text back.
  for (let i = 0; i < lines.length - 1; i++) lines[i] += '\n';
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

/** Which lines of b each step keeps, deletes from a, or inserts from b: Myers' shortest edit script, or null. */
function editScript(a: readonly number[], b: readonly number[]): Array<'keep' | 'del' | 'ins'> | null {
  const n = a.length;
  const m = b.length;
  const max = Math.min(n + m, MAX_EDITS);
  const offset = max + 1;
  let v = new Int32Array(2 * max + 3);
  const trace: Int32Array[] = [];
  for (let d = 0; d <= max; d++) {
    trace.push(v.slice());
    const next = v.slice();
    for (let k = -d; k <= d; k += 2) {
      let x =
        k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[x] === b[y]) {
        x++;
        y++;
      }
      next[offset + k] = x;
      if (x >= n && y >= m) {
        trace.push(next);
        return backtrack(trace, offset, n, m, d);
      }
    }
    v = next;
  }
  return null;
}

function backtrack(trace: Int32Array[], offset: number, n: number, m: number, depth: number) {
  const steps: Array<'keep' | 'del' | 'ins'> = [];
  let x = n;
  let y = m;
  for (let d = depth; d > 0; d--) {
    const v = trace[d];
    const k = x - y;
    const down = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]);
    const prevK = down ? k + 1 : k - 1;
    const prevX = v[offset + prevK];
    const prevY = prevX - prevK;
    while (x > prevX && y > prevY) {
      steps.push('keep');
      x--;
      y--;
    }
    steps.push(down ? 'ins' : 'del');
    if (down) y--;
    else x--;
  }
  while (x > 0 && y > 0) {
    steps.push('keep');
    x--;
    y--;
  }
  return steps.reverse();
}

/** The changes from `before` to `after`, in order, none overlapping; none when they are equal. */
export function lineChanges(before: string, after: string): TextChange[] {
  if (before === after) return [];
  const a = splitLines(before);
  const b = splitLines(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head++;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
  let from = 0;
  for (let i = 0; i < head; i++) from += a[i].length;
  const midA = a.slice(head, a.length - tail);
  const midB = b.slice(head, b.length - tail);
  const ids = new Map<string, number>();
  const id = (line: string) => {
    let known = ids.get(line);
    if (known === undefined) ids.set(line, (known = ids.size));
    return known;
  };
  const script = editScript(midA.map(id), midB.map(id));
  const whole = () => {
    const to = from + midA.reduce((sum, line) => sum + line.length, 0);
    return [{ from, to, insert: midB.join('') }];
  };
  if (!script) return whole();
  const changes: TextChange[] = [];
  let at = from;
  let i = 0;
  let j = 0;
  let open: TextChange | null = null;
  for (const step of script) {
    if (step === 'keep') {
      if (open) changes.push(open);
      open = null;
      at += midA[i].length;
      i++;
      j++;
      continue;
    }
    open ??= { from: at, to: at, insert: '' };
    if (step === 'del') {
      at += midA[i].length;
      open.to = at;
      i++;
    } else {
      open.insert += midB[j];
      j++;
    }
  }
  if (open) changes.push(open);
  return changes;
}
