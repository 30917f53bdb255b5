import { describe, expect, it } from 'vitest';
import {
  fileUrlOf,
  imageSourceKind,
  isDecoratableLinkUrl,
  openableUrl,
  resolveImageSource,
  urlScheme,
} from '../../../src/editor/live-preview/addresses';

describe('link and image addresses', () => {
  it.each([
    // text, scheme, openable, decoratable link, image kind
    ['https://example.org', 'https', true, true, 'direct'],
    ['  HTTP://example.org ', 'http', true, true, 'direct'],
    ['mailto:a@b.c', 'mailto', true, true, 'unsafe'],
    ['tel:123', 'tel', false, false, 'unsafe'],
    ['javascript:alert(1)', 'javascript', false, false, 'unsafe'],
    ['data:image/png;base64,AAAA', 'data', false, false, 'direct'],
    ['file:///etc/passwd', 'file', false, false, 'unsafe'],
    ['notes/page.md', null, false, true, 'local'],
    ['C:\\pics\\a.png', null, false, true, 'local'],
    ['C:/pics/a.png', null, false, true, 'local'],
    ['c:x', 'c', false, false, 'unsafe'],
    ['1http://x', null, false, true, 'local'],
  ] as const)('%j', (text, scheme, openable, decoratable, kind) => {
    expect(urlScheme(text)).toBe(scheme);
    expect(openableUrl(text)).toBe(openable ? text : null);
    expect(isDecoratableLinkUrl(text)).toBe(decoratable);
    expect(imageSourceKind(text)).toBe(kind);
  });

  it.each([
    ['/Users/a b/docs/', 'file:///Users/a%20b/docs/'],
    ['/', 'file:///'],
    ['C:\\Users\\Ann\\notes', 'file://C:/Users/Ann/notes'],
    ['/tmp/ä#?%', 'file:///tmp/%C3%A4%23%3F%25'],
    ["/keep-_.!~*'()", "file:///keep-_.!~*'()"],
  ])('fileUrlOf(%j) is %j', (folder, url) => {
    expect(fileUrlOf(folder)).toBe(url);
  });

  it.each([
    ['img/logo.png', '/home/ann/docs', 'file:///home/ann/docs/img/logo.png'],
    ['  img/logo.png ', '/home/ann/docs/', 'file:///home/ann/docs/img/logo.png'],
    ['../img/a.png', '/home/ann/docs', 'file:///home/ann/img/a.png'],
    ['/x/y.png', '/home/ann/docs', 'file:///x/y.png'],
    ['a b?c#d.png', '/d', 'file:///d/a%20b%3Fc%23d.png'],
    ['img\\win.png', '/d', 'file:///d/img/win.png'],
    ['pic.png', '/', 'file:///pic.png'],
    ['pic.png', 'C:\\docs', 'file:///C:/docs/pic.png'],
    ['https://example.org/a.png', null, 'https://example.org/a.png'],
    ['data:image/gif;base64,R0lG', '/d', 'data:image/gif;base64,R0lG'],
    ['img/logo.png', null, null],
    ['file:///etc/a.png', '/d', null],
    ['javascript:alert(1)', '/d', null],
  ])('resolveImageSource(%j, %j) is %j', (source, base, url) => {
    expect(resolveImageSource(source, base)).toBe(url);
  });
});
