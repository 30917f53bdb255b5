import { describe, expect, it } from 'vitest';
import { readThroughChannel, writeThroughChannel } from '../../src/app/document-channel';

const headers = { 'Tolvane-Encoding': 'utf-16le', 'Tolvane-Eol': 'lf', 'Tolvane-Size': '6', 'Tolvane-Mtime': '1' };

/** A channel answer carrying these bytes: streamed in two pieces, or with no body stream at all. */
function answer(bytes: Uint8Array, streamed: boolean): Response {
  if (streamed) {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(bytes.subarray(0, 1));
        controller.enqueue(bytes.subarray(1));
        controller.close();
      },
    });
    return new Response(body, { headers });
  }
  const response = new Response(bytes as Uint8Array<ArrayBuffer>, { headers });
  Object.defineProperty(response, 'body', { value: null });
  return response;
}

describe('reading through the document channel', () => {
  const utf8 = (text: string) => new TextEncoder().encode(text);
  it.each([
    ['a leading U+FEFF is the text’s own first character, streamed', '\ufeffa\n', true],
    ['a leading U+FEFF is the text’s own first character, without a stream', '\ufeffa\n', false],
    ['two of them stay two', '\ufeff\ufeffa', true],
    ['plain text', 'a\u00e4\n', false],
  ])('%s', async (_name, text, streamed) => {
    const read = await readThroughChannel(() => Promise.resolve(answer(utf8(text), streamed)), '/x');
    expect(read.content).toBe(text);
    expect(read.encoding).toBe('utf-16le');
  });

  it('refuses bytes that are not UTF-8 instead of replacing them', async () => {
    await expect(
      readThroughChannel(() => Promise.resolve(answer(new Uint8Array([0x61, 0xff]), true)), '/x'),
    ).rejects.toThrow();
  });
});

describe('the file facts of a channel read', () => {
  const read = (facts: Record<string, string>, as?: 'koi8-r') => {
    const sent: Array<Record<string, string> | undefined> = [];
    const result = readThroughChannel(
      (_path, init) => {
        sent.push(init?.headers);
        return Promise.resolve(new Response('caf\u00e9\n', { headers: { ...headers, ...facts } }));
      },
      '/x',
      null,
      as,
    );
    return { result, sent };
  };

  it.each([
    [
      'a legacy encoding, kept as the host names it',
      { 'Tolvane-Encoding': 'windows-1252' },
      { encoding: 'windows-1252' },
    ],
    ['a text not read exactly', { 'Tolvane-Encoding': 'shift_jis', 'Tolvane-Exact': 'false' }, { exact: false }],
    ['mixed line breaks', { 'Tolvane-Eol': 'crlf', 'Tolvane-Mixed-Eol': 'true' }, { eol: 'crlf', mixedEol: true }],
    ['the file it was', { 'Tolvane-Dev': '2049', 'Tolvane-Ino': '77' }, { dev: 2049, ino: 77, size: 6, mtimeMs: 1 }],
  ])('%s', async (_name, facts, expected) => {
    expect(await read(facts).result).toMatchObject(expected);
  });

  it('says nothing of exactness or mixed breaks when the host does not', async () => {
    const result = await read({}).result;
    expect('exact' in result || 'mixedEol' in result).toBe(false);
  });

  it('refuses an encoding it does not know rather than take it for UTF-8', async () => {
    await expect(read({ 'Tolvane-Encoding': 'latin-9000' }).result).rejects.toThrow(/latin-9000/);
  });

  it('asks for the file in the encoding it is given', async () => {
    const { result, sent } = read({ 'Tolvane-Encoding': 'koi8-r' }, 'koi8-r');
    expect((await result).encoding).toBe('koi8-r');
    expect(sent).toEqual([{ 'Tolvane-Encoding': 'koi8-r' }]);
  });
});

describe('a large file read first screen first', () => {
  const whole = { ...headers, 'Tolvane-Encoding': 'utf-8', 'Tolvane-Size': '9' };
  const head = { 'Tolvane-Encoding': 'utf-8', 'Tolvane-Size': '9', 'Tolvane-Part': 'head' };

  /** A channel that answers each request in turn, noting what each asked. */
  function channel(...answers: Array<() => Response>) {
    const sent: Array<Record<string, string> | undefined> = [];
    const fetchDocument = (_path: string, init?: { headers?: Record<string, string> }) => {
      sent.push(init?.headers);
      return Promise.resolve(answers[sent.length - 1]());
    };
    return { fetchDocument, sent };
  }

  it('shows the head, asks for the whole file again, and takes its text only once the head is drawn', async () => {
    const events: string[] = [];
    const handover = {
      take: () => {
        events.push('take');
        return new TextEncoder().encode('one\ntwo\n');
      },
    };
    const { fetchDocument, sent } = channel(
      () => new Response('one\n', { headers: head }),
      () => new Response(null, { headers: { ...whole, 'Tolvane-Handover': '7' } }),
    );
    let drawn = () => {};
    const read = readThroughChannel(fetchDocument, '/x', handover, 'utf-8', {
      head: (h) => {
        events.push(`head ${JSON.stringify(h)}`);
        return new Promise<void>((resolve) => (drawn = resolve));
      },
    });
    await new Promise((r) => setTimeout(r, 10));
    expect(events).toEqual(['head {"encoding":"utf-8","size":9,"content":"one\\n"}']);
    drawn();
    expect(await read).toMatchObject({ content: 'one\ntwo\n', encoding: 'utf-8', size: 9 });
    expect(events.at(-1)).toBe('take');
    const asked = { 'Tolvane-Delivery': 'handover', 'Tolvane-Encoding': 'utf-8' };
    expect(sent).toEqual([{ ...asked, 'Tolvane-Part': 'head' }, asked]);
  });

  it('takes a whole answer to the first request as the read, with no head', async () => {
    const { fetchDocument, sent } = channel(() => new Response('small\n', { headers: whole }));
    const heads: unknown[] = [];
    const read = await readThroughChannel(fetchDocument, '/x', null, undefined, {
      head: (h) => Promise.resolve(void heads.push(h)),
    });
    expect(read.content).toBe('small\n');
    expect(heads).toEqual([]);
    expect(sent).toHaveLength(1);
  });

  it('fails with the host’s text when the whole read fails after the head', async () => {
    const { fetchDocument } = channel(
      () => new Response('one\n', { headers: head }),
      () => new Response('file is not valid UTF-8 or UTF-16 text', { status: 422 }),
    );
    const heads: unknown[] = [];
    const read = readThroughChannel(fetchDocument, '/x', null, undefined, {
      head: (h) => Promise.resolve(void heads.push(h)),
    });
    await expect(read).rejects.toBe('file is not valid UTF-8 or UTF-16 text');
    expect(heads).toHaveLength(1);
  });
});

describe('writing through the document channel', () => {
  const write = (expected?: Parameters<typeof writeThroughChannel>[4]) => {
    const sent: Array<Record<string, string> | undefined> = [];
    const result = writeThroughChannel(
      (_path, init) => {
        sent.push(init?.headers);
        return Promise.resolve(
          new Response('', {
            headers: { 'Tolvane-Mtime': '9', 'Tolvane-Dev': '2049', 'Tolvane-Ino': '78', 'Tolvane-Size': '3' },
          }),
        );
      },
      '/x',
      'new',
      { encoding: 'utf-8', eol: 'lf' },
      expected,
    );
    return { result, sent };
  };

  it.each([
    ['nothing to expect', undefined, undefined],
    ['no file', 'absent' as const, 'absent'],
    ['the file read', { dev: 2049, ino: 77, size: 6, mtimeMs: 1 }, '2049:77:6:1'],
  ])('sends what it expects to find: %s, and answers the file it made', async (_name, expected, header) => {
    const { result, sent } = write(expected);
    expect(await result).toEqual({ mtimeMs: 9, dev: 2049, ino: 78, size: 3 });
    expect(sent[0]?.['Tolvane-Expect']).toBe(header);
  });
});
