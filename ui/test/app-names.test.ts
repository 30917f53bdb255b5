import { afterEach, describe, expect, it } from 'vitest';
import { baseName, displayName, errorText, pickedDisplayName } from '../src/app/names';
import type { HostBridge } from '../src/app/bridge';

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

describe('pickedDisplayName', () => {
  afterEach(() => {
    delete window.__TOLVANE__;
  });

  function hostAnswering(answer: (uri: string) => Promise<unknown>): string[] {
    const asked: string[] = [];
    const bridge: HostBridge = {
      invoke: (<T>(name: string, args?: Record<string, unknown>) => {
        expect(name).toBe('picked_name');
        asked.push(String(args?.uri));
        return answer(String(args?.uri)) as Promise<T>;
      }) as HostBridge['invoke'],
      listen: async () => () => {},
    };
    window.__TOLVANE__ = bridge;
    return asked;
  }

  const uri = 'content://provider/doc%20one.md?x=1';

  it('asks the host to name a content URI', async () => {
    const asked = hostAnswering(async () => ({ name: 'Quarterly%20report.md' }));
    expect(await pickedDisplayName(uri)).toBe('Quarterly%20report.md');
    expect(asked).toEqual([uri]);
  });

  it.each([
    ['fails', () => Promise.reject('no such document')],
    ['has no name', () => Promise.resolve({})],
    ['gives an empty name', () => Promise.resolve({ name: '' })],
    ['gives null', () => Promise.resolve(null)],
  ])('falls back to the URI itself when the host %s', async (_label, answer) => {
    hostAnswering(answer);
    expect(await pickedDisplayName(uri)).toBe('doc one.md');
  });

  it('does not ask about plain paths, nor without the host', async () => {
    const asked = hostAnswering(async () => ({ name: 'other.md' }));
    expect(await pickedDisplayName('/home/me/notes.md')).toBe('notes.md');
    expect(asked).toEqual([]);
    delete window.__TOLVANE__;
    expect(await pickedDisplayName(uri)).toBe('doc one.md');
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
