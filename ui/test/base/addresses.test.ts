// Link and picture addresses: the rule itself, and the same table of
// Markdown run through both views (the live preview's decorations and the
// reading view's rendered article), which must agree on every row.
import { describe, expect, it } from 'vitest';
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { markdown } from '@codemirror/lang-markdown';
import { GFM } from '@lezer/markdown';
import {
  isShownLink,
  linkTarget,
  parsedDestination,
  pictureAddress,
  pictureUrl,
  urlScheme,
} from '../../src/base/addresses';
import { buildDecorations } from '../../src/editor/live-preview/decorations';
import { ImagePlaceholderWidget, ImageWidget } from '../../src/editor/live-preview/widgets';
import { linkUrlAt } from '../../src/editor/live-preview/links';
import { localImageUrl } from '../../src/base/local-image';
import { renderMarkdown } from '../../src/read/render';
import { mountReadView } from '../../src/read/read-view';

const ROUTE = 'tolvane://app/local-image';

describe('the address rule', () => {
  it.each([
    // text, scheme, shown as a link, click
    ['https://example.org', 'https', true, 'external'],
    ['  HTTP://example.org ', 'http', true, 'external'],
    ['MAILTO:a@b.c', 'mailto', true, 'external'],
    ['tel:123', 'tel', false, null],
    ['javascript:alert(1)', 'javascript', false, null],
    ['file:///etc/passwd', 'file', false, null],
    ['notes/page.md', null, true, 'file'],
    ['http-notes/page.md', null, true, 'file'],
    ['//host/share/a.md', null, true, null],
    ['C:\\pics\\a.png', null, true, 'file'],
    ['c:x', 'c', false, null],
    ['#intro', null, true, 'anchor'],
  ] as const)('%j', (text, scheme, shown, click) => {
    expect(urlScheme(text)).toBe(scheme);
    expect(isShownLink(text)).toBe(shown);
    expect(linkTarget(text)?.kind ?? null).toBe(click);
  });

  it.each([
    ['other.md', 'other.md', null],
    ['sub/notes.md#next-steps', 'sub/notes.md', 'next-steps'],
    ['my%20notes.md#caf%C3%A9', 'my notes.md', 'café'],
    ['../up.md?x=1', '../up.md', null],
    ['/abs/path.md#', '/abs/path.md', null],
  ])('a link to another file: %s', (text, path, heading) => {
    expect(linkTarget(text)).toEqual({ kind: 'file', path, heading });
  });

  it('an anchor with a broken escape is named as written, not thrown on', () => {
    expect(linkTarget('#%E0%A4')).toEqual({ kind: 'anchor', id: '%E0%A4' });
    expect(linkTarget('#caf%C3%A9')).toEqual({ kind: 'anchor', id: 'café' });
  });

  it.each([
    ['my pic.png', 'my%20pic.png'],
    ['<my pic.png>', 'my%20pic.png'],
    ['my%20pic.png', 'my%20pic.png'],
    ['a\\_b.png', 'a_b.png'],
    ['100%.png', '100%25.png'],
    ['ä.png', '%C3%A4.png'],
  ])('parsedDestination(%j) is %j', (written, parsed) => {
    expect(parsedDestination(written)).toBe(parsed);
  });

  it.each([
    ['img/logo.png', '/home/ann/docs', 'file:///home/ann/docs/img/logo.png'],
    ['../img/a.png', '/home/ann/docs/', 'file:///home/ann/img/a.png'],
    ['/x/y.png', '/home/ann/docs', 'file:///x/y.png'],
    ['a%20b?c#d.png', '/d', 'file:///d/a%20b%3Fc%23d.png'],
    ['img%5Cwin.png', '/d', 'file:///d/img/win.png'],
    ['pic.png', 'C:\\docs', 'file:///C:/docs/pic.png'],
    ['https://example.org/a.png', null, 'https://example.org/a.png'],
    ['data:image/gif;base64,R0lG', '/d', 'data:image/gif;base64,R0lG'],
    ['img/logo.png', null, 'no-folder'],
    ['file:///etc/a.png', '/d', 'refused'],
    ['javascript:alert(1)', '/d', 'refused'],
    ['//host/x.png', '/d', 'refused'],
    ['%5C%5Chost%5Cs%5Cx.png', '/d', 'refused'],
  ])('pictureAddress(%j, %j) gives %j', (source, base, expected) => {
    const address = pictureAddress(source, base);
    expect('url' in address ? address.url : address.kind).toBe(expected);
  });
});

// ---- both views ----

/** The picture URL and the link a click would open in the live preview, or null. */
function inLive(markdownText: string, baseDir: string | null): { picture: string | null; link: string | null } {
  let state = EditorState.create({ doc: markdownText, extensions: markdown({ extensions: GFM }) });
  ensureSyntaxTree(state, state.doc.length, 5000);
  // The cursor away from the picture, on the line after it.
  state = state.update({
    changes: { from: state.doc.length, insert: '\n' },
    selection: { anchor: state.doc.length + 1 },
  }).state;
  ensureSyntaxTree(state, state.doc.length, 5000);
  const set = buildDecorations(state, [{ from: 0, to: state.doc.length }], {
    baseDir,
    imageUrl: (url) => localImageUrl(url, true),
  });
  let picture: string | null = null;
  set.between(0, state.doc.length, (_from, _to, deco) => {
    const widget = deco.spec.widget;
    if (widget instanceof ImageWidget) picture = widget.load;
    else if (widget instanceof ImagePlaceholderWidget) picture = null;
  });
  const link = linkUrlAt(state, markdownText.indexOf('](') > 0 ? 1 : 0);
  return { picture, link };
}

/** The same from the rendered article: the picture's source and the link a click hands on. */
async function inRead(markdownText: string, baseDir: string | null) {
  const { html } = await renderMarkdown(markdownText);
  const parent = document.createElement('div');
  document.body.replaceChildren(parent);
  const clicked: string[] = [];
  mountReadView({ parent, html, baseDir, inHost: true, onLinkClick: (url) => clicked.push(url) });
  const img = parent.querySelector('img');
  const anchor = parent.querySelector('a');
  anchor?.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
  return { picture: img?.getAttribute('src') ?? null, link: clicked[0] ?? null };
}

describe('the live preview and the reading view agree', () => {
  it.each([
    ['![](my%20pic.png)', `${ROUTE}/d/my%20pic.png`, null],
    ['![](a\\_b.png)', `${ROUTE}/d/a_b.png`, null],
    ['![](<my pic.png>)', `${ROUTE}/d/my%20pic.png`, null],
    ['![](http-notes/pic.png)', `${ROUTE}/d/http-notes/pic.png`, null],
    ['![](//host/x.png)', null, null],
    // Written \\\\host\s\x.png: the Markdown escapes leave a network path.
    ['![](\\\\\\\\host\\s\\x.png)', null, null],
    ['![](file:///etc/x.png)', null, null],
    ['![](https://example.org/x.png)', 'https://example.org/x.png', null],
    ['[a](<https://x.org>)', null, 'https://x.org'],
    ['[a](HTTP://X.ORG/)', null, 'HTTP://X.ORG/'],
    ['[a](mailto:a@b.c)', null, 'mailto:a@b.c'],
    ['[x](#%E0%A4)', null, null],
    ['[x](javascript:alert(1))', null, null],
    // Another note: both views hand on the same destination.
    ['[a](sub/other.md#next-steps)', null, 'sub/other.md#next-steps'],
    ['[a](<my notes.md>)', null, 'my%20notes.md'],
    ['[a](//host/x.md)', null, null],
  ])('%s', async (text, picture, link) => {
    expect(inLive(text, '/d')).toEqual({ picture, link });
    expect(await inRead(text, '/d')).toEqual({ picture, link });
  });

  it('a relative picture of a document without a folder loads in neither', async () => {
    expect(inLive('![](pic.png)', null).picture).toBeNull();
    expect((await inRead('![](pic.png)', null)).picture).toBeNull();
    expect(pictureUrl(pictureAddress('pic.png', null), true)).toBeNull();
  });
});
