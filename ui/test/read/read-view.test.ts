// The mounted article: pictures, link clicks and the handle, in jsdom.
import { describe, expect, test, vi } from 'vitest';
import { mountReadView, readImageSource } from '../../src/read/read-view';
import { fileUrlOf } from '../../src/base/file-url';

// jsdom lays nothing out and has no scrolling; the real scrolling is tested in the app.
Element.prototype.scrollIntoView ??= function scrollIntoView() {};

function mount(html: string, baseDir: string | null, inHost = true) {
  const parent = document.createElement('div');
  parent.className = 'ne-read-scroller';
  document.body.appendChild(parent);
  const onLinkClick = vi.fn();
  const handle = mountReadView({ parent, html, baseDir, onLinkClick, inHost });
  return { parent, handle, onLinkClick, article: parent.querySelector('article.ne-article')! };
}

describe('picture sources', () => {
  test.each([
    ['pic.png', '/docs', true, 'tolvane://app/local-image/docs/pic.png'],
    ['pic.png', '/', true, 'tolvane://app/local-image/pic.png'],
    ['my%20pic.png', '/home/a b/notes', true, 'tolvane://app/local-image/home/a%20b/notes/my%20pic.png'],
    ['../up.png', '/docs/sub', true, 'tolvane://app/local-image/docs/up.png'],
    ['pic.png', '/docs', false, 'file:///docs/pic.png'],
    ['pic.png', '/', false, 'file:///pic.png'],
    ['https://example.com/a.png', null, true, 'https://example.com/a.png'],
    ['data:image/png;base64,AAAA', null, true, 'data:image/png;base64,AAAA'],
    ['pic.png', null, true, null],
    ['pic.png', '', false, null],
  ])('%s in %s (host: %s)', (src, dir, inHost, expected) => {
    expect(readImageSource(src, dir, inHost)).toBe(expected);
  });

  test('fileUrlOf encodes each segment', () => {
    expect(fileUrlOf('/Users/a b/docs/')).toBe('file:///Users/a%20b/docs/');
    expect(fileUrlOf('C:\\x y\\z')).toBe('file://C:/x%20y/z');
  });

  test('without a folder, pictures become chips with their description', () => {
    const { article } = mount('<p><img src="a.png" alt=""><img src="b.png" alt="chart"><img src="c.png"></p>', null);
    const chips = Array.from(article.querySelectorAll('span.ne-read-chip'), (c) => c.textContent);
    expect(chips).toEqual(['', 'chart', 'Image']);
    expect(article.querySelector('img')).toBeNull();
  });
});

describe('the handle', () => {
  test('builds ne-read > article, destroy removes it', () => {
    const { parent, handle } = mount('<p data-line="1">x</p>', '/d');
    expect(parent.lastElementChild?.className).toBe('ne-read');
    expect(parent.querySelector('.ne-read > article.ne-article > p')?.textContent).toBe('x');
    handle.destroy();
    expect(parent.children).toHaveLength(0);
  });

  test('an empty article reads line 1 and ignores scrolls', () => {
    const { handle } = mount('', '/d');
    expect(handle.lineAtTop()).toBe(1);
    expect(() => handle.scrollToLine(7)).not.toThrow();
  });
});

describe('link clicks', () => {
  const html =
    '<p><a data-name="web" href="https://example.com/x">w</a> <a data-name="mail" href="mailto:a@b.c">m</a> ' +
    '<a data-name="rel" href="other.md">r</a> <a data-name="up" href="../x">u</a> <a data-name="none">n</a> ' +
    '<sup class="footnote-ref"><a data-name="ref" href="#fn1">[1]</a></sup></p><ol><li id="fn1">note</li></ol>';

  test.each([
    ['web', ['https://example.com/x']],
    ['mail', ['mailto:a@b.c']],
    // Links to other files go to the page's opener as written.
    ['rel', ['other.md']],
    ['up', ['../x']],
    ['ref', []],
  ])('%s: opened outside %j, never a navigation of the page', (id, opened) => {
    const { article, onLinkClick } = mount(html, '/d');
    const event = new MouseEvent('click', { bubbles: true, cancelable: true });
    const link = Array.from(article.querySelectorAll('a')).find((a) => a.dataset.name === id);
    link!.dispatchEvent(event);
    expect(onLinkClick.mock.calls.map((c) => c[0])).toEqual(opened);
    expect(event.defaultPrevented).toBe(true);
  });
});
