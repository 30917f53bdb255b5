import { afterEach, describe, expect, it } from 'vitest';
import type { HostBridge } from '../../src/app/bridge';
import { pickedDisplayName } from '../../src/app/picked-name';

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
