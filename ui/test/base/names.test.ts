import { describe, expect, it } from 'vitest';
import { baseName, displayName, errorText } from '../../src/base/names';

describe('baseName and displayName', () => {
  // path, baseName, displayName
  it.each([
    ['/tmp/a/notes.md', 'notes.md', 'notes.md'],
    ['/tmp/a/', 'a', 'a'],
    ['notes.md', 'notes.md', 'notes.md'],
    ['C:\\Users\\me\\draft.txt', 'draft.txt', 'draft.txt'],
    ['mixed/sep\\name.py', 'name.py', 'name.py'],
    ['', '', ''],
    ['/', '', ''],
    ['//', '', ''],
    // a query or fragment is cut only from URLs
    ['content://provider/doc%20one.md?x=1', 'doc%20one.md', 'doc one.md'],
    ['https://example.org/dir/a%2Fb.md#part', 'a%2Fb.md', 'a/b.md'],
    ['file:///home/me/caf%C3%A9.md', 'caf%C3%A9.md', 'café.md'],
    ['/tmp/what?.md', 'what?.md', 'what?.md'],
    ['/tmp/a#b.md', 'a#b.md', 'a#b.md'],
    // percent signs in plain paths are names, not escapes
    ['/tmp/100%20done.md', '100%20done.md', '100%20done.md'],
    // a bad escape leaves the name as it is
    ['content://p/bad%E0%A4.md', 'bad%E0%A4.md', 'bad%E0%A4.md'],
    ['content://provider/', 'provider', 'provider'],
  ])('%s', (path, base, display) => {
    expect(baseName(path)).toBe(base);
    expect(displayName(path)).toBe(display);
  });
});

describe('errorText', () => {
  it.each([
    [new Error('disk full'), 'disk full'],
    [new TypeError('bad bytes'), 'bad bytes'],
    ['file is not text', 'file is not text'],
    [42, '42'],
    [null, 'null'],
  ])('%s', (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
