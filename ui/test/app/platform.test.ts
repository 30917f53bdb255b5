import { describe, expect, it, vi } from 'vitest';
import { createHostPlatform, detectMobile } from '../../src/app/platform';
import type { HostBridge } from '../../src/app/bridge';
import { openableExtensions } from '../../src/editor/language-detection';

type Answer = (args: Record<string, unknown> | undefined) => unknown;

/** The host's side of the bridge as a table of answers; every call is recorded. */
function scriptedHost(answers: Record<string, Answer>) {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const listened: string[] = [];
  const bridge: HostBridge = {
    invoke: (async (name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      const answer = answers[name];
      if (!answer) throw `${name} is not allowed`;
      return answer(args);
    }) as HostBridge['invoke'],
    listen: async (event: string) => {
      listened.push(event);
      return () => {};
    },
  };
  return { bridge, calls, listened, names: () => calls.map(([n]) => n) };
}

const fail =
  (text: string): Answer =>
  () => {
    throw text;
  };

describe('hostPlatform', () => {
  it('picks one file through the shell dialog, showing every file by default', async () => {
    const host = scriptedHost({ 'dialog.open': () => '/home/me/Makefile' });
    const platform = createHostPlatform(() => host.bridge, false);
    expect(await platform.pickOpen()).toEqual(['/home/me/Makefile']);
    expect(host.calls).toEqual([
      [
        'dialog.open',
        {
          filters: [
            { name: 'All files', extensions: ['*'] },
            { name: 'Text and code files', extensions: [...openableExtensions] },
          ],
          multiple: false,
          directory: false,
        },
      ],
    ]);
  });

  it.each([
    ['a cancelled pick', null, []],
    ['a file without extension', ['/tmp/notes'], ['/tmp/notes']],
    ['a list answer', ['/tmp/a.md'], ['/tmp/a.md']],
  ])('%s', async (_label, answer, expected) => {
    const platform = createHostPlatform(() => scriptedHost({ 'dialog.open': () => answer }).bridge, false);
    expect(await platform.pickOpen()).toEqual(expected);
  });

  it('hands on a picked file of any name: its content decides when it is read', async () => {
    const platform = createHostPlatform(() => scriptedHost({ 'dialog.open': () => ['/pics/photo.png'] }).bridge, false);
    expect(await platform.pickOpen()).toEqual(['/pics/photo.png']);
  });

  it('offers the suggested name in the save dialog', async () => {
    const host = scriptedHost({ 'dialog.save': (args) => (args?.defaultPath === 'Untitled.md' ? '/tmp/x.md' : null) });
    const platform = createHostPlatform(() => host.bridge, false);
    expect(await platform.pickSave('Untitled.md')).toBe('/tmp/x.md');
    expect(await platform.pickSave('other.md')).toBeNull();
    expect(host.calls[0][1]).toMatchObject({ defaultPath: 'Untitled.md', filters: [{ name: 'Text and code files' }] });
  });

  it('maps the document operations to the host commands', async () => {
    const host = scriptedHost({
      read_document: () => ({ content: 'a', encoding: 'utf-8', eol: 'lf', size: 1, mtimeMs: 5 }),
      write_document: () => ({ mtimeMs: 9 }),
      stat_document: () => ({ exists: true, mtimeMs: 9, size: 2 }),
      watch_documents: () => null,
      export_pdf: () => null,
      take_open_paths: () => ['/a.md'],
      'opener.openUrl': () => null,
    });
    const platform = createHostPlatform(() => host.bridge, false);
    await platform.readDocument('/d/a.md');
    expect(await platform.writeDocument('/d/a.md', 'x\ny', { encoding: 'utf-16le', eol: 'crlf' })).toEqual({
      mtimeMs: 9,
    });
    await platform.writeDocument('/d/a.md', 'z', { encoding: 'utf-8', eol: 'lf' }, 'absent');
    await platform.statDocument('/d/a.md');
    await platform.watchDocuments!(['/d/a.md']);
    await platform.exportPdf('/d/a.pdf');
    expect(await platform.takeOpenWithFiles!()).toEqual(['/a.md']);
    await platform.openExternal('https://example.org');
    expect(await platform.importDocument('/d/a.md', 'a.md')).toBe('/d/a.md');
    expect(host.calls).toEqual([
      ['read_document', { path: '/d/a.md' }],
      ['write_document', { path: '/d/a.md', content: 'x\ny', encoding: 'utf-16le', eol: 'crlf' }],
      ['write_document', { path: '/d/a.md', content: 'z', encoding: 'utf-8', eol: 'lf', expected: 'absent' }],
      ['stat_document', { path: '/d/a.md' }],
      ['watch_documents', { paths: ['/d/a.md'] }],
      ['export_pdf', { path: '/d/a.pdf' }],
      ['take_open_paths', undefined],
      ['opener.openUrl', { url: 'https://example.org' }],
    ]);
  });

  it('moves document text over the channel; a stat waits for a write under way; a lone surrogate takes the bridge', async () => {
    const host = scriptedHost({
      stat_document: () => ({ exists: true, mtimeMs: 9, size: 2 }),
      write_document: () => {
        throw 'malformed bridge message';
      },
    });
    const sent: Array<[string, string | undefined, string | undefined]> = [];
    let finishWrite = () => {};
    host.bridge.fetchDocument = async (path, init) => {
      sent.push([path, init?.method, init?.body]);
      if (path === '/d/gone.md') return new Response('file error: gone', { status: 422 });
      if (init?.method === 'POST') {
        await new Promise<void>((resolve) => (finishWrite = resolve));
        return new Response('', { headers: { 'Tolvane-Mtime': '9' } });
      }
      const headers = { 'Tolvane-Encoding': 'utf-16be', 'Tolvane-Eol': 'crlf', 'Tolvane-Size': '10' };
      return new Response('ä\nb', { headers: { ...headers, 'Tolvane-Mtime': '5', 'Tolvane-Writable': 'false' } });
    };
    const platform = createHostPlatform(() => host.bridge, false);
    expect(await platform.readDocument('/d/a.md')).toEqual({
      content: 'ä\nb',
      encoding: 'utf-16be',
      eol: 'crlf',
      size: 10,
      mtimeMs: 5,
      writable: false,
    });
    await expect(platform.readDocument('/d/gone.md')).rejects.toBe('file error: gone');

    const written = platform.writeDocument('/d/a.md', 'x\ny', { encoding: 'utf-16be', eol: 'crlf' });
    const stat = platform.statDocument('/d/a.md');
    await new Promise((r) => setTimeout(r, 0));
    expect(host.names()).toEqual([]);
    finishWrite();
    expect(await written).toEqual({ mtimeMs: 9 });
    await stat;
    expect(host.names()).toEqual(['stat_document']);

    await expect(platform.writeDocument('/d/a.md', 'a\ud800', { encoding: 'utf-8', eol: 'lf' })).rejects.toBe(
      'malformed bridge message',
    );
    expect(sent.map(([, method]) => method)).toEqual([undefined, undefined, 'POST']);
  });

  it('passes the host failure text through', async () => {
    const platform = createHostPlatform(() => scriptedHost({ read_document: fail('file is not text') }).bridge, false);
    await expect(platform.readDocument('/bin/ls')).rejects.toBe('file is not text');
  });

  it('opens the store once, maps absent keys to null and saves after every set', async () => {
    const entries = new Map<string, unknown>();
    const host = scriptedHost({
      'store.load': () => null,
      'store.get': (args) => (entries.has(String(args?.key)) ? entries.get(String(args?.key)) : null),
      'store.set': (args) => void entries.set(String(args?.key), args?.value),
      'store.save': () => null,
    });
    const platform = createHostPlatform(() => host.bridge, false);
    expect(await platform.prefs.get('prefs')).toBeNull();
    await platform.prefs.set('prefs', { theme: 'ink' });
    await platform.prefs.set('snap:0', null);
    expect(await platform.prefs.get('prefs')).toEqual({ theme: 'ink' });
    expect(host.names()).toEqual([
      'store.load',
      'store.get',
      'store.set',
      'store.save',
      'store.set',
      'store.save',
      'store.get',
    ]);
    expect(host.calls[0][1]).toEqual({ name: 'prefs.json' });
  });

  it('hands the damage the store reports on loading and saving to its listener, once each', async () => {
    const atLoad = { path: '/d/prefs.json', movedTo: '/d/prefs.json.damaged-1', reason: 'it is empty', salvaged: [] };
    const atSave = { ...atLoad, movedTo: '/d/prefs.json.damaged-2', salvaged: ['prefs'] };
    const saves = [null, { damaged: atSave }, null];
    const host = scriptedHost({
      'store.load': () => ({ damaged: atLoad }),
      'store.get': () => null,
      'store.set': () => null,
      'store.save': () => saves.shift(),
    });
    const platform = createHostPlatform(() => host.bridge, false);
    await platform.prefs.get('prefs');
    await platform.prefs.set('a', 1);
    // Found before anyone listened: handed over when the listener comes.
    const told: unknown[] = [];
    platform.prefs.onDamage?.((d) => told.push(d));
    expect(told).toEqual([atLoad]);
    await platform.prefs.set('a', 2);
    await platform.prefs.set('a', 3);
    await platform.prefs.get('prefs');
    expect(told).toEqual([atLoad, atSave]);
  });

  it('tries to open the store again after a failed opening', async () => {
    let loads = 0;
    const host = scriptedHost({
      'store.load': () => {
        if (++loads === 1) throw 'store facility busy';
        return null;
      },
      'store.get': () => 7,
    });
    const platform = createHostPlatform(() => host.bridge, false);
    await expect(platform.prefs.get('prefs')).rejects.toBe('store facility busy');
    expect(await platform.prefs.get('prefs')).toBe(7);
  });

  it('prints with the page when the host cannot, and paints both backgrounds even if one fails', async () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    const host = scriptedHost({
      print_webview: fail('printing is not available yet'),
      'window.setBackgroundColor': fail('the main window is gone'),
      'webview.setBackgroundColor': () => null,
      show_main_window: fail('no window'),
    });
    const platform = createHostPlatform(() => host.bridge, false);
    await platform.printDocument();
    expect(print).toHaveBeenCalledTimes(1);
    await expect(platform.setWindowBackground!('#f5efe4')).resolves.toBeUndefined();
    await expect(platform.showWindow!()).resolves.toBeUndefined();
    expect(host.calls.slice(1, 3)).toEqual([
      ['window.setBackgroundColor', { color: '#f5efe4' }],
      ['webview.setBackgroundColor', { color: '#f5efe4' }],
    ]);
    print.mockRestore();
  });

  it('puts a text on the clipboard whole, or a piece per call with the last one closing it', async () => {
    const host = scriptedHost({ 'clipboard.writeText': () => null });
    const platform = createHostPlatform(() => host.bridge, false);
    async function* pieces(texts: string[], stopAfter = Infinity) {
      for (const [i, text] of texts.entries()) {
        if (i === stopAfter) throw new Error('Stopped.');
        yield text;
      }
    }
    const cases: Array<[string | AsyncIterable<string>, Array<Record<string, unknown>>]> = [
      ['whole', [{ text: 'whole' }]],
      [pieces(['one']), [{ text: 'one', continued: false }]],
      [
        pieces(['<a>', 'b', '</a>']),
        [
          { text: '<a>', more: true, continued: false },
          { text: 'b', more: true, continued: true },
          { text: '</a>', continued: true },
        ],
      ],
    ];
    for (const [text, expected] of cases) {
      host.calls.length = 0;
      await platform.writeClipboard!(text);
      expect(host.calls).toEqual(expected.map((args) => ['clipboard.writeText', args]));
    }

    // Stopped: the host lets go of what it holds, and the failure goes on.
    for (const [stopAfter, expected] of [
      [1, []],
      [
        3,
        [
          { text: '<a>', more: true, continued: false },
          { text: 'b', more: true, continued: true },
          { text: '', more: true },
        ],
      ],
    ] as const) {
      host.calls.length = 0;
      await expect(platform.writeClipboard!(pieces(['<a>', 'b', 'c', '</a>'], stopAfter))).rejects.toThrow('Stopped.');
      expect(host.calls).toEqual(expected.map((args) => ['clipboard.writeText', args]));
    }
  });

  it('listens to the open-with and resume events', () => {
    const host = scriptedHost({});
    const platform = createHostPlatform(() => host.bridge, false);
    platform.onOpenWithFiles(() => {});
    platform.onResume(() => {});
    expect(host.listened).toEqual(['ne:open-files', 'ne:resume']);
  });

  it('offers PDF export with the host, except on a phone-sized screen, and keeps a session with the host on the desktop', () => {
    const host = scriptedHost({});
    expect(createHostPlatform(() => host.bridge, false).canExportPdf).toBe(true);
    expect(createHostPlatform(() => host.bridge, true).canExportPdf).toBe(false);
    expect(createHostPlatform(() => null, false).canExportPdf).toBe(false);
    expect(createHostPlatform(() => host.bridge, false).keepsSession).toBe(true);
    expect(createHostPlatform(() => host.bridge, true).keepsSession).toBe(false);
  });
});

describe('detectMobile', () => {
  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15', 0, false],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8)', 5, true],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', 5, true],
    ['something mobile', 0, true],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 0, false],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 1, false],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 5, true],
  ])('%s with %i touch points', (userAgent, maxTouchPoints, expected) => {
    expect(detectMobile({ userAgent, maxTouchPoints })).toBe(expected);
  });

  it('is false without a navigator', () => {
    expect(detectMobile(undefined)).toBe(false);
  });
});
