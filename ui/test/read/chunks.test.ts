// A long article rendered and mounted in chunks is the same article: the
// chunks joined give exactly the HTML of one render of the whole text, and
// the mounted view finds every line and note, building only what it needs,
// and everything before printing.
import { describe, expect, test, vi } from 'vitest';
import { CHUNK_LINES, openingOf, renderMarkdownChunks } from '../../src/read/render';
import { WINDOW_LINES } from '../../src/read/chunks';
import { createParser, loadLibraries } from '../../src/read/parser';
import { mountReadView, renderAhead } from '../../src/read/read-view';
import { PIECE_CHARS, htmlForClipboard, htmlPieces } from '../../src/read/clipboard';

Element.prototype.scrollIntoView ??= function scrollIntoView() {};

/** One render of the whole text by the same parser: the oracle for the chunks. */
async function wholeRender(source: string, math: boolean): Promise<string> {
  return createParser(await loadLibraries({ math })).render(source);
}

// Sections with what crosses chunk boundaries: footnotes referenced early
// and defined late, reference links defined at the end, nested and loose
// lists, tables, fences holding blank lines, display math in and out of
// paragraphs, and a list long enough to outgrow a chunk on its own.
function section(i: number): string {
  return [
    `## Section ${i}`,
    '',
    `Text with a note[^n${i % 7}], a [reference][ref${i % 5}] and $a_${i}^2$,`,
    'over two lines, with https://example.org/bare.',
    '',
    '- [x] done',
    '- [ ] open',
    '  - nested',
    '',
    '  loose continuation',
    '',
    `| a | b |\n|---|---|\n| ${i} | $x$ |`,
    '',
    'After the table.',
    '',
    '```js',
    'const a = 1;',
    '',
    '# not a heading',
    '```',
    '',
    '$$',
    `x^${i}`,
    '$$',
    '',
    `Inline display $$y_${i}$$ in a paragraph.`,
    '',
    '> quoted',
    '> > twice',
    '',
    '---',
    '',
  ].join('\n');
}
const longList = Array.from({ length: CHUNK_LINES + 20 }, (_, i) => `${i + 1}. item ${i}`).join('\n');
const notes = Array.from({ length: 7 }, (_, i) => `[^n${i}]: Note ${i} with [ref${i % 5}].`).join('\n\n');
const refs = Array.from({ length: 5 }, (_, i) => `[ref${i}]: https://example.com/${i}`).join('\n');
const LONG = [
  '# Title',
  '',
  ...Array.from({ length: 30 }, (_, i) => section(i)),
  longList,
  '',
  notes,
  '',
  refs,
  '',
].join('\n');

// Long texts, each rendered whole and in chunks: slow on a busy machine.
describe('chunked rendering', { timeout: 30000 }, () => {
  test.each([
    [false, false],
    [true, false],
    [false, true],
  ])('joined chunks equal one render of the whole (math: %s, parse with pauses: %s)', async (math, paused) => {
    let pauses = 0;
    const pause = () => new Promise<void>((resolve) => setTimeout(() => resolve(void pauses++), 0));
    // Every step pauses: the parse must come out the same however it is cut.
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += paused ? 100 : 0));
    const { chunks } = await renderMarkdownChunks(LONG, { math }, paused ? pause : undefined);
    now.mockRestore();
    expect(pauses > 3).toBe(paused);
    expect(chunks.length).toBeGreaterThan(3);
    const whole = await wholeRender(LONG, math);
    expect(chunks.map((c) => c.html()).join('')).toBe(whole);
    // Each chunk knows its marks before it is built.
    for (const chunk of chunks) {
      expect([...chunk.html().matchAll(/data-line="(\d+)"/g)].map((m) => Number(m[1]))).toEqual(chunk.marks);
    }
    // The footnotes come once, whole, in the last chunk.
    expect(chunks.filter((c) => c.html().includes('footnotes-list'))).toEqual([chunks[chunks.length - 1]]);
  });

  // The first pass reads the blocks a window of lines at a time: what a
  // window's end cuts through must come out as in one parse of the whole.
  const paragraphs = (n: number) => Array.from({ length: n }, (_, i) => `Line ${i}.`).join('\n\n');
  const edgy = Array.from(
    { length: WINDOW_LINES },
    (_, i) => `Setext ${i}\n------\n| a | b |\n|---|---|\n| ${i} | x |\nlazy row\n> quote\ncontinued\n`,
  ).join('\n');
  const notesAfar = [
    'Use [r], [^late] and ^[an inline note] here.',
    paragraphs(WINDOW_LINES),
    'Again [^late], then [^early].',
    '[^early]: first defined, with a task:\n\n    - [x] done',
    paragraphs(WINDOW_LINES),
    '[r]: https://example.com/r\n  "a title on its own line"',
    '[^late]: defined last, see [r] and ^[one more]',
  ].join('\n\n');
  test.each([
    [
      'a fence longer than a window, blank lines inside',
      `${paragraphs(10)}\n\n\`\`\`\n${Array.from({ length: WINDOW_LINES + 50 }, (_, i) => (i % 3 ? `code ${i}` : '')).join('\n')}\n\`\`\`\n\n${paragraphs(WINDOW_LINES)}`,
    ],
    [
      'a loose list longer than a window',
      `${Array.from({ length: WINDOW_LINES }, (_, i) => `- item ${i}\n`).join('\n')}\n${paragraphs(WINDOW_LINES)}`,
    ],
    ['setext headings, tables, lazy lines and quotes on every window edge', edgy],
    [
      'front matter at the top; further down, a rule pair is only rules',
      `---\ntitle: x\n---\n\n${paragraphs(WINDOW_LINES)}\n\n---\ntitle: y\n---\n\n${paragraphs(10)}`,
    ],
    ['references and notes defined windows away from their use', notesAfar],
    ['the same with CRLF line breaks', notesAfar.replace(/\n/g, '\r\n')],
  ])("blocks across the first pass's windows: %s", async (_name, source) => {
    const { chunks } = await renderMarkdownChunks(source, { math: false });
    expect(chunks.map((c) => c.html()).join('')).toBe(await wholeRender(source, false));
    for (const chunk of chunks) {
      expect([...chunk.html().matchAll(/data-line="(\d+)"/g)].map((m) => Number(m[1]))).toEqual(chunk.marks);
    }
  });

  test('a short text is one chunk', async () => {
    const { chunks } = await renderMarkdownChunks('# One\n\n- a\n- b\n');
    expect(chunks).toHaveLength(1);
  });

  test.each([
    ['short text: none', 'a\n\nb\n', 5, null],
    ['cut at the first blank line past the count', 'a\nb\n\nc\n' + 'x\n\n'.repeat(20), 2, 'a\nb\n'],
    ['never inside a fence', '```\n1\n\n2\n```\n\nafter\n' + 'x\n\n'.repeat(30), 2, '```\n1\n\n2\n```\n'],
    ['never inside display math', '$$\nx\n\ny\n$$\n\nafter\n' + 'x\n\n'.repeat(30), 2, '$$\nx\n\ny\n$$\n'],
  ])('opening of a long text: %s', (_name, source, lines, expected) => {
    expect(openingOf(source, lines)).toBe(expected);
  });
});

describe('a chunked view', { timeout: 30000 }, () => {
  async function mountLong(firstLine: number | null) {
    const { chunks } = await renderMarkdownChunks(LONG, { math: false });
    const parent = document.createElement('div');
    parent.className = 'ne-read-scroller';
    document.body.appendChild(parent);
    const handle = mountReadView({ parent, html: '', chunks, firstLine, baseDir: null, onLinkClick: vi.fn() });
    const article = parent.querySelector('article.ne-article')!;
    return { chunks, parent, handle, article };
  }
  const builtCount = (article: Element) => article.querySelectorAll('.ne-read-chunk[data-built]').length;
  // One box per chunk, in order (held in groups).
  const chunkBoxes = (article: Element) => Array.from(article.querySelectorAll<HTMLElement>('.ne-read-chunk'));

  test('opens with the chunks around its line, finds a line in any chunk, completes on request', async () => {
    const { chunks, parent, handle, article } = await mountLong(null);
    expect(chunkBoxes(article)).toHaveLength(chunks.length);
    expect(builtCount(article)).toBeLessThan(chunks.length);
    // A line in the last chunk but one: built on the spot and scrolled to.
    const target = chunks[chunks.length - 3].marks[1];
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    handle.scrollToLine(target);
    expect((scrolled.mock.contexts[0] as HTMLElement).dataset.line).toBe(String(target));
    scrolled.mockRestore();
    // Print and export wait for this: then the whole article is in the page.
    await handle.complete();
    expect(builtCount(article)).toBe(chunks.length);
    const built = chunkBoxes(article)
      .map((box) => box.innerHTML)
      .join('');
    expect(built.replace(/\s+/g, '')).toBe(
      (() => {
        const t = document.createElement('template');
        t.innerHTML = chunks.map((c) => c.html()).join('');
        return t.innerHTML.replace(/\s+/g, '');
      })(),
    );
    handle.destroy();
    expect(parent.children).toHaveLength(0);
  });

  test('completes between frames, telling how far it is; a pause that fails stops it', async () => {
    const { handle, article, chunks } = await mountLong(null);
    // Every chunk takes a slice of its own.
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100));
    const stop = new Error('stopped');
    let pauses = 0;
    await expect(
      handle.complete({
        pause: async () => {
          if (++pauses === 2) throw stop;
        },
      }),
    ).rejects.toBe(stop);
    const partly = builtCount(article);
    expect(partly).toBeLessThan(chunks.length);
    const shares: number[] = [];
    await handle.complete({ pause: async () => {}, progress: (done) => shares.push(done) });
    now.mockRestore();
    expect(builtCount(article)).toBe(chunks.length);
    expect(shares.length).toBeGreaterThan(1);
    expect(shares).toEqual([...shares].sort((a, b) => a - b));
    expect(shares.every((share) => share > 0 && share <= 1)).toBe(true);
    handle.destroy();
  });

  test('Copy as HTML made between frames is the same copy', async () => {
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100));
    let pauses = 0;
    const sliced = await htmlForClipboard(LONG, { pause: async () => void pauses++ });
    now.mockRestore();
    expect(pauses).toBeGreaterThan(3);
    expect(sliced).toBe(await htmlForClipboard(LONG));
  });

  test('Copy as HTML in pieces is the same copy, each piece about as long as it should be', async () => {
    const text = LONG.repeat(Math.ceil((3 * PIECE_CHARS) / LONG.length));
    const { chunks } = await renderMarkdownChunks(text, { math: true, marks: false, metadata: false });
    const longestChunk = Math.max(...chunks.map((chunk) => chunk.html().length));
    const pieces: string[] = [];
    for await (const piece of htmlPieces(text)) pieces.push(piece);
    expect(pieces.length).toBeGreaterThan(2);
    expect(pieces.every((piece) => piece.length < PIECE_CHARS + longestChunk + 200)).toBe(true);
    const html = pieces.join('');
    expect(html).toBe(await htmlForClipboard(text));
    expect(html).toMatch(/^<article style="[^"]*">/);
    expect(html.endsWith('</article>')).toBe(true);
    expect(html.replace(/^<article style="[^"]*">/, '').slice(0, -'</article>'.length)).toBe(
      chunks.map((chunk) => chunk.html()).join(''),
    );
  });

  test('a view opened at a late line builds that chunk first', async () => {
    const probe = await renderMarkdownChunks(LONG, { math: false });
    const late = probe.chunks[probe.chunks.length - 3].marks[0];
    const { handle, article, chunks } = await mountLong(late);
    const boxes = chunkBoxes(article);
    expect(boxes[chunks.length - 3].dataset.built).toBe('true');
    expect(boxes[chunks.length - 3].querySelector(`[data-line="${late}"]`)).not.toBeNull();
    handle.destroy();
  });

  test('rendered ahead between frames, the view opens with that HTML and is the same article', async () => {
    const probe = await renderMarkdownChunks(LONG, { math: false });
    const late = probe.chunks[probe.chunks.length - 3].marks[0];
    const { chunks } = await renderMarkdownChunks(LONG, { math: false });
    const renders = chunks.map((chunk) => vi.spyOn(chunk, 'html'));
    const rendered = () => renders.map((render) => render.mock.calls.length);
    let pauses = 0;
    const ready = await renderAhead(chunks, late, async () => void pauses++);
    const ahead = rendered();
    expect(ahead[chunks.length - 3]).toBe(1);
    expect(pauses).toBeGreaterThan(0);
    const parent = document.createElement('div');
    parent.className = 'ne-read-scroller';
    document.body.appendChild(parent);
    const handle = mountReadView({
      parent,
      html: '',
      chunks: ready,
      firstLine: late,
      baseDir: null,
      onLinkClick: vi.fn(),
    });
    // The mount renders nothing anew, and builds just what was rendered ahead.
    expect(rendered()).toEqual(ahead);
    const built = chunkBoxes(parent).map((box) => box.dataset.built === 'true');
    expect(built).toEqual(ahead.map((calls) => calls > 0));
    expect(parent.querySelector(`[data-line="${late}"]`)).not.toBeNull();
    // Handed over once, then rendered anew: the same chunks all the same.
    expect(ready.map((chunk) => chunk.html())).toEqual(probe.chunks.map((chunk) => chunk.html()));
    handle.destroy();
  });

  test('a note and its way back build only the chunk each leads to', async () => {
    const { handle, article, chunks } = await mountLong(null);
    const before = builtCount(article);
    const scrolled = vi.spyOn(Element.prototype, 'scrollIntoView');
    const click = (a: Element) => a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    const landed = () => scrolled.mock.contexts.at(-1) as HTMLElement;

    click(article.querySelector('.footnote-ref a')!);
    const note = landed();
    expect(note.closest('.footnotes-list')).not.toBeNull();
    expect(builtCount(article)).toBe(before + 1);

    // Back to the note's last reference, far down in a chunk not built yet.
    const back = Array.from(note.querySelectorAll('.footnote-backref')).at(-1)!;
    const id = decodeURIComponent(back.getAttribute('href')!.slice(1));
    expect(article.querySelector(`[id="${id}"]`)).toBeNull();
    click(back);
    expect(landed().id).toBe(id);
    expect(builtCount(article)).toBe(before + 2);
    expect(builtCount(article)).toBeLessThan(chunks.length);
    scrolled.mockRestore();
    handle.destroy();
  });
});
