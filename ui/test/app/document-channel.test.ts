import { describe, expect, it } from 'vitest';
import { readThroughChannel } from '../../src/app/document-channel';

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
