// The reading view's life with a long text: its opening first, then the
// whole article in chunks in its place, and a newer render (a tab switch)
// leaving nothing of the older one behind.
import { describe, expect, test, vi } from 'vitest';
import { WorkStopped } from '../../src/base/names';
import type { ViewMode } from '../../src/base/types';
import { createReading, pacedPauses, type ReadingDocument, type ReadingEditor } from '../../src/read/reading';

Element.prototype.scrollIntoView ??= function scrollIntoView() {};

const section = (i: number) => `## Part ${i}\n\nText of part ${i}[^${i % 3}], over\ntwo lines.\n\n- a\n- b\n`;
const LONG = [
  '# Long',
  '',
  ...Array.from({ length: 200 }, (_, i) => section(i)),
  '[^0]: zero',
  '[^1]: one',
  '[^2]: two',
  '',
].join('\n');
const SHORT = '# Short\n\nJust this.\n';

function setUp(
  texts: Record<string, string>,
  loadArticle?: () => Promise<typeof import('../../src/read/article')>,
  showFailure: (err: unknown) => void = (err) => {
    throw err;
  },
  math = false,
  view: { mode: ViewMode } = { mode: 'read' },
) {
  const scroller = document.createElement('div');
  scroller.className = 'ne-read-scroller';
  const listing = document.createElement('div');
  listing.append(document.createElement('pre'));
  document.body.replaceChildren(scroller, listing);
  const docs = Object.keys(texts).map((id): ReadingDocument => ({
    id,
    name: `${id}.md`,
    path: `/d/${id}.md`,
    languageId: 'markdown',
  }));
  let active = docs[0];
  const editor = (id: string): ReadingEditor => ({
    getText: () => texts[id],
    topVisibleLine: () => 1,
    scrollToLine: () => {},
    focus: () => {},
    view: { dom: document.createElement('div'), requestMeasure: () => {} },
  });
  const busy = vi.fn(() => vi.fn());
  const reading = createReading({
    scroller,
    listing,
    activeDocument: () => active,
    loadedText: (id) => texts[id],
    editorFor: editor,
    effectiveMode: () => view.mode,
    setMode: (mode) => (view.mode = mode),
    folderOf: () => '/d',
    math: () => math,
    openExternal: async () => {},
    setPrintTarget: () => {},
    showFailure,
    busy,
    loadArticle,
  });
  const views = () => Array.from(scroller.querySelectorAll('.ne-read'));
  return { reading, scroller, views, busy, activate: (id: string) => (active = docs.find((d) => d.id === id)!) };
}

// Long texts parsed between frames: slow on a busy machine.
describe('a long text in the reading view', { timeout: 30000 }, () => {
  test('its opening shows first, then the whole article takes its place', async () => {
    const { reading, views, busy } = setUp({ long: LONG });
    const done = reading.refreshReadView(true);
    await vi.waitFor(() => expect(views()).toHaveLength(1), { interval: 1, timeout: 10000 });
    const opening = views()[0];
    expect(opening.querySelector('.ne-read-chunk')).toBeNull();
    expect(opening.textContent).toContain('Part 0');
    expect(opening.textContent).not.toContain('Part 199');
    await done;
    expect(views()).toHaveLength(1);
    expect(views()[0]).not.toBe(opening);
    expect(views()[0].querySelectorAll('.ne-read-chunk').length).toBeGreaterThan(1);
    // Printing waits for the whole of it, footnotes included.
    await reading.ensureReadView();
    expect(views()[0].textContent).toContain('Part 199');
    expect(views()[0].querySelectorAll('.footnotes-list li')).toHaveLength(3);
    expect(busy).toHaveBeenCalledTimes(1);
    expect(busy.mock.results[0].value).toHaveBeenCalled();
  });

  test('a switch to another document during the parse leaves only that one', async () => {
    const { reading, views, activate } = setUp({ long: LONG, short: SHORT });
    const first = reading.refreshReadView(false);
    await vi.waitFor(() => expect(views()).toHaveLength(1), { interval: 1, timeout: 10000 });
    activate('short');
    await Promise.all([first, reading.refreshReadView(false)]);
    expect(views().map((v) => v.querySelector('h1')?.textContent)).toEqual(['Short']);
  });
});

describe('getting ready for Read', () => {
  test('loads the renderer once, ahead of Read, and leaves nothing in the page', async () => {
    const mod = await import('../../src/read/article');
    const prepareRenderer = vi.fn(mod.prepareRenderer);
    const loads = vi.fn(async () => ({ ...mod, prepareRenderer }));
    const { reading, scroller, views } = setUp({ short: SHORT }, loads);
    reading.prepareReadView();
    reading.prepareReadView();
    await vi.waitFor(() => expect(prepareRenderer).toHaveBeenCalledTimes(1));
    await prepareRenderer.mock.results[0].value;
    await Promise.resolve();
    expect(loads).toHaveBeenCalledTimes(1);
    expect(document.body.children).toHaveLength(2);
    expect(views()).toHaveLength(0);
    // Read then finds it loaded.
    await reading.refreshReadView(false);
    expect(scroller.querySelector('h1')?.textContent).toBe('Short');
    expect(loads).toHaveBeenCalledTimes(1);
  });
  test.each([
    ['with math, for a text with a formula, links the KaTeX style sheet', '# F\n\n$x^2$\n', true, 1],
    ['without math', '# F\n\n$x^2$\n', false, 0],
    ['for a text without a formula', SHORT, true, 0],
  ])('%s ahead of Read', async (_name, text, math, links) => {
    document.head.querySelectorAll('link[data-ne-katex]').forEach((link) => link.remove());
    const mod = await import('../../src/read/article');
    const prepareRenderer = vi.fn(mod.prepareRenderer);
    const { reading } = setUp({ text }, async () => ({ ...mod, prepareRenderer }), undefined, math);
    reading.prepareReadView();
    await vi.waitFor(() => expect(prepareRenderer).toHaveBeenCalledTimes(1));
    await prepareRenderer.mock.results[0].value;
    await Promise.resolve();
    expect(document.head.querySelectorAll('link[data-ne-katex]')).toHaveLength(links);
  });
});

describe('printing and exporting', () => {
  test('a render that failed leaves nothing to print, and says so instead of printing a blank page', async () => {
    const failures: unknown[] = [];
    const broken = () => Promise.reject(new Error('the render module did not load'));
    const { reading } = setUp({ short: SHORT }, broken, (err) => failures.push(err));
    await expect(reading.ensureReadView()).rejects.toThrow(
      'Nothing to print or export: the reading view of short.md could not be built',
    );
    expect(failures.map(String)).toEqual(['Error: the render module did not load']);
  });

  test('an article of an older text is not printed as the current one', async () => {
    const texts = { notes: SHORT };
    const mod = await import('../../src/read/article');
    let release: (() => void) | null = null;
    const stalled = setUp(texts, async () => ({
      ...mod,
      renderMarkdownChunks: async (...args: Parameters<typeof mod.renderMarkdownChunks>) => {
        await new Promise<void>((resolve) => (release = resolve));
        return mod.renderMarkdownChunks(...args);
      },
    }));
    const first = stalled.reading.ensureReadView();
    await vi.waitFor(() => expect(release).not.toBeNull(), { interval: 1 });
    texts.notes = '# Changed again\n';
    release!();
    await expect(first).rejects.toThrow('Nothing to print or export');
  });

  test('Escape while a long article is built for printing stops it, and the mode it was started in comes back', async () => {
    const view = { mode: 'source' as ViewMode };
    const { reading, busy } = setUp({ long: LONG }, undefined, undefined, false, view);
    const printing = reading.preparePrint();
    expect(view.mode).toBe('read');
    const escape = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    window.dispatchEvent(escape);
    expect(escape.defaultPrevented).toBe(true);
    await expect(printing).rejects.toBeInstanceOf(WorkStopped);
    expect(view.mode).toBe('source');
    // Every mark it showed goes, the render's own with the render.
    await vi.waitFor(() => {
      for (const result of busy.mock.results) expect(result.value).toHaveBeenCalled();
    });
  });
});

// Long work in slices between frames: the slice follows what the frames
// cost, so that a slice and the drawing of what it added fit in a frame.
describe('the slices of long work', () => {
  test.each([
    ['drawing that costs twice the work', (work: number) => 2 * work, 50, 62],
    ['drawing that costs a little, whatever the work', () => 5, 30, 40],
    ['drawing that costs four times the work, plus 20 ms', (work: number) => 4 * work + 20, 50, 62],
  ])('%s: a frame ends up between %i and %i ms', async (_, drawing, low, high) => {
    let now = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => now);
    let cost = 0;
    vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) =>
      setTimeout(() => {
        now += cost;
        frame(now);
      }, 0),
    );
    try {
      const paced = pacedPauses();
      let frame = 0;
      for (let i = 0; i < 16; i++) {
        const work = paced.budget();
        now += work;
        cost = drawing(work);
        await paced.pause();
        frame = work + cost;
      }
      expect(frame).toBeGreaterThanOrEqual(low);
      expect(frame).toBeLessThanOrEqual(high);
    } finally {
      vi.unstubAllGlobals();
      vi.restoreAllMocks();
    }
  });

  // A frame that does not come in time is a slow one on a page that is
  // shown; a hidden page, which draws none, takes the longest slices.
  test.each([
    ['visible', 6],
    ['hidden', 30],
  ] as const)('a %s page that draws no frame goes on with %i ms slices', async (visibility, slice) => {
    let now = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => now);
    vi.stubGlobal('requestAnimationFrame', () => 0);
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue(visibility);
    try {
      const paced = pacedPauses();
      now += paced.budget();
      const waited = paced.pause();
      now += 100;
      await waited;
      expect(Math.round(paced.budget())).toBe(slice);
    } finally {
      vi.unstubAllGlobals();
      vi.restoreAllMocks();
    }
  });
});
