// The outline beside the article in Read, on the real editor: turned on from
// the palette with real keys, an entry clicked through the X server brings
// its heading to the top, the entry of the section at the top is marked as
// the article scrolls under the wheel, the choice is kept in the
// preferences, and a narrow window has no room for it. Screenshots of both
// themes go to tests/artifacts/read-outline/ for a look by eye.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { artifacts, clickElement, pointAtElement, sleep, story, waitFor, waitTabs, xdotool } from './support/app.mjs';

const shots = path.join(artifacts, 'read-outline');
const filler = (n) => Array.from({ length: n }, (_, i) => `Paragraph line ${i + 1} of the filler text.\n`).join('\n');
const GUIDE = [
  '# Guide\n',
  filler(12),
  '## Install\n',
  filler(12),
  '### From source\n',
  filler(12),
  '## Usage details\n',
  filler(12),
  '```sh\n# not a heading\n```\n',
  '# Appendix\n',
  filler(40),
].join('\n');
const lineOf = (heading) => GUIDE.split('\n').indexOf(heading) + 1;

/** The outline as shown: its entries with their depth, which one is marked, and whether it is on screen. */
const outline = (app) =>
  app.exec(`
    const nav = document.querySelector('.ne-read-outline');
    if (!nav) return null;
    const items = [...nav.querySelectorAll('.ne-read-outline-item')];
    const shown = getComputedStyle(nav).display !== 'none' && !nav.hidden && nav.getBoundingClientRect().width > 0;
    return {
      shown,
      entries: items.map((b) => b.style.getPropertyValue('--ne-outline-depth') + ' ' + b.textContent),
      current: items.find((b) => b.getAttribute('aria-current') === 'location')?.textContent ?? null,
    };`);

/** The source line of the article's block nearest the scroller's top, and the scroller's left edge. */
const articleTop = (app) =>
  app.exec(`
    const scroller = document.querySelector('.ne-read-scroller');
    const edge = scroller.getBoundingClientRect().top;
    let best = null;
    for (const b of scroller.querySelectorAll('[data-line]')) {
      const d = Math.abs(b.getBoundingClientRect().top - edge);
      if (!best || d < best.d) best = { d, line: Number(b.dataset.line) };
    }
    return { line: best?.line ?? null, left: scroller.getBoundingClientRect().left };`);

story(
  'the outline beside the article jumps on a click, follows the scrolling, is remembered, and gives way in a narrow window',
  { name: 'tolvane-read-outline', files: { 'plain.md': 'Just words, no headings.\n', 'guide.md': GUIDE } },
  async ({ app, desktop, sandbox }) => {
    await mkdir(shots, { recursive: true });
    await waitTabs(app, ['plain.md', '>guide.md']);
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec('return !!document.querySelector(".ne-read-scroller:not([hidden]) h1")'), {
      what: 'the article',
    });
    assert.equal(await outline(app), null, 'no outline until asked for');

    // From the palette, typed.
    await desktop.key('ctrl+k');
    await waitFor(() => app.exec('return !document.querySelector(".ne-palette-overlay").hidden'), {
      what: 'the palette',
    });
    xdotool('type', '--delay', '30', 'outline in read');
    await sleep(200);
    await desktop.key('Return');
    await waitFor(async () => (await outline(app))?.shown, { what: 'the outline' });
    assert.deepEqual((await outline(app)).entries, [
      '0 Guide',
      '1 Install',
      '2 From source',
      '1 Usage details',
      '0 Appendix',
    ]);
    assert.equal((await outline(app)).current, 'Guide');
    assert.ok((await articleTop(app)).left > 100, 'the article moved over for it');

    // A click on an entry: its heading at the top, and it is marked.
    await clickElement(app, desktop, '.ne-read-outline li:nth-child(4) button', 300);
    await waitFor(async () => (await articleTop(app)).line === lineOf('## Usage details'), {
      what: 'Usage details at the top',
    });
    await waitFor(async () => (await outline(app)).current === 'Usage details', { what: 'Usage details marked' });

    // The wheel over the article: up to the start marks the first section, down to the end the last.
    await pointAtElement(app, desktop, '.ne-read-scroller');
    xdotool('click', '--repeat', '30', '--delay', '20', '4');
    await waitFor(async () => (await outline(app)).current === 'Guide', { what: 'Guide marked at the top' });
    xdotool('click', '--repeat', '12', '--delay', '20', '5');
    await waitFor(async () => ['Install', 'From source'].includes((await outline(app)).current), {
      what: 'a section further down marked',
    });
    const top = (await articleTop(app)).line;
    const expected = top >= lineOf('### From source') ? 'From source' : 'Install';
    assert.equal((await outline(app)).current, expected, `the section of line ${top}`);

    for (const theme of ['night', 'ink']) {
      await app.invoke('event.emit', { event: 'ne:menu', payload: 'theme.set:' + theme });
      await sleep(400);
      execFileSync('import', ['-silent', '-window', 'root', path.join(shots, `outline-${theme}.png`)]);
    }

    // Kept in the preferences.
    const stored = JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
    assert.equal(stored.prefs.readOutline, true);

    // A narrow window: the outline gives way, the article takes the whole width.
    const geometry = xdotool('getwindowgeometry', '--shell', desktop.main);
    const width = Number(/WIDTH=(\d+)/.exec(geometry)[1]);
    const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
    xdotool('windowsize', desktop.main, '480', String(height));
    try {
      await waitFor(async () => !(await outline(app)).shown, { what: 'the outline gone in a narrow window' });
      assert.equal((await articleTop(app)).left, 0);
      execFileSync('import', ['-silent', '-window', 'root', path.join(shots, 'outline-narrow.png')]);
    } finally {
      xdotool('windowsize', desktop.main, String(width), String(height));
    }
    await waitFor(async () => (await outline(app)).shown, { what: 'the outline back in a wide window' });

    // A document without headings has none to show.
    await desktop.key('alt+1');
    await waitFor(
      () =>
        app.exec('return document.querySelector(".ne-read-scroller .ne-article")?.textContent.includes("Just words")'),
      {
        what: 'the other article',
      },
    );
    await waitFor(async () => !(await outline(app)).shown, { what: 'no outline without headings' });
    assert.equal((await articleTop(app)).left, 0);
    await desktop.key('alt+2');
    await waitFor(async () => (await outline(app)).shown, { what: 'the outline with the guide again' });

    // Turned off from the View menu's command: gone, and the article takes the width again.
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'view.outline' });
    await waitFor(async () => !(await outline(app)).shown, { what: 'the outline turned off' });
    assert.equal((await articleTop(app)).left, 0);
  },
);
