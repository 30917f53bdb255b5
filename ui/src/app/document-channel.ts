// A document's text between host and page as plain UTF-8 bytes over the
// page's own scheme, instead of a JSON text through the bridge: a large file
// then costs no JSON.parse, and its bytes are decoded while they arrive.
// The host answers exactly as read_document and write_document do; a
// failure rejects with the host's text, as a failed bridge call does.
import { isEncoding } from '../base/encodings';
import type { Encoding, Eol, ExpectedFile, ReadResult, ReadWatch, WriteResult } from '../base/types';

export interface DocumentRequest {
  method?: 'GET' | 'POST';
  body?: string;
  headers?: Record<string, string>;
}

/** The bridge's fetch of the channel's route; it adds the run's key. */
export type FetchDocument = (path: string, init?: DocumentRequest) => Promise<Response>;

/** A whole number from a header, or null. */
function numberHeader(response: Response, name: string): number | null {
  const value = response.headers.get(name);
  if (value === null || value === '') return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/**
 * The page extension's hand-over: a read's text given to the page in one
 * piece from memory the host filled, instead of the scheme's small pieces.
 * Present only in the desktop host, and only when its extension is loaded.
 */
export interface Handover {
  take(token: number): Uint8Array | null;
}

function pageHandover(): Handover | null {
  const h = (globalThis as { __tolvaneHandover?: Handover }).__tolvaneHandover;
  return h && typeof h.take === 'function' ? h : null;
}

/**
 * A decoder for the document's own text: a U+FEFF at its start is a
 * character of that text (the file's byte-order mark, if any, was taken off
 * by the host), so it is kept, where response.text() and a default decoder
 * would drop it.
 */
const decoder = () => new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

async function failure(response: Response): Promise<never> {
  throw await response.text();
}

/**
 * The body as text, decoded piece by piece as the pieces arrive rather than
 * all at the end, so that decoding overlaps the transfer.
 */
async function bodyText(response: Response): Promise<string> {
  const pieces = decoder();
  if (!response.body) return pieces.decode(await response.arrayBuffer());
  const reader = response.body.getReader();
  let text = '';
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    text += pieces.decode(value, { stream: true });
  }
  return text + pieces.decode();
}

/** The text of a read: handed over when the host says so, else the body. */
async function readText(response: Response, handover: Handover | null): Promise<string> {
  const token = response.headers.get('Tolvane-Handover');
  if (token === null) return bodyText(response);
  const bytes = handover?.take(Number(token));
  if (!bytes) throw new Error('the text of the document did not arrive');
  return decoder().decode(bytes);
}

function requestHeaders(
  handover: Handover | null,
  as: Encoding | undefined,
  head: boolean,
): DocumentRequest | undefined {
  const headers: Record<string, string> = {};
  if (handover) headers['Tolvane-Delivery'] = 'handover';
  if (as) headers['Tolvane-Encoding'] = as;
  if (head) headers['Tolvane-Part'] = 'head';
  return Object.keys(headers).length > 0 ? { headers } : undefined;
}

/** The answer's encoding; one the page does not know fails the read. */
function answerEncoding(response: Response): Encoding {
  const encoding = response.headers.get('Tolvane-Encoding') ?? '';
  // An encoding the page does not know would be written back as another
  // one: such a read fails rather than pass for UTF-8.
  if (!isEncoding(encoding)) throw new Error(`the file's encoding (${encoding || 'none'}) is not one Tolvane writes`);
  return encoding;
}

/**
 * Reads a document. With a watch, a large file's first screen comes first
 * (the host answers a small file whole at once): the watch shows it while
 * the host reads the whole file, which is then taken in only once that
 * screen has been drawn, so the page is not held before it is.
 */
export async function readThroughChannel(
  fetchDocument: FetchDocument,
  path: string,
  handover: Handover | null = pageHandover(),
  as?: Encoding,
  watch?: ReadWatch,
): Promise<ReadResult> {
  const response = await fetchDocument(path, requestHeaders(handover, as, watch !== undefined));
  if (!response.ok) return failure(response);
  if (!watch || response.headers.get('Tolvane-Part') !== 'head') return takeRead(response, handover);
  const head = {
    encoding: answerEncoding(response),
    size: numberHeader(response, 'Tolvane-Size'),
    content: await bodyText(response),
  };
  let drawn = () => {};
  const shown = new Promise<void>((resolve) => (drawn = resolve));
  const whole = (async () => {
    const rest = await fetchDocument(path, requestHeaders(handover, as, false));
    await shown;
    if (!rest.ok) return failure(rest);
    return takeRead(rest, handover);
  })();
  // Its failure is the caller's, once the first screen is shown.
  whole.catch(() => {});
  try {
    await watch.head(head);
  } finally {
    drawn();
  }
  return whole;
}

async function takeRead(response: Response, handover: Handover | null): Promise<ReadResult> {
  const encoding = answerEncoding(response);
  const eol = response.headers.get('Tolvane-Eol');
  const content = await readText(response, handover);
  const result: ReadResult = {
    content,
    encoding,
    eol: eol === 'crlf' ? 'crlf' : 'lf',
    size: numberHeader(response, 'Tolvane-Size'),
    mtimeMs: numberHeader(response, 'Tolvane-Mtime'),
  };
  const dev = numberHeader(response, 'Tolvane-Dev');
  const ino = numberHeader(response, 'Tolvane-Ino');
  if (dev !== null && ino !== null) Object.assign(result, { dev, ino });
  const writable = response.headers.get('Tolvane-Writable');
  if (writable !== null) result.writable = writable === 'true';
  if (response.headers.get('Tolvane-Exact') === 'false') result.exact = false;
  if (response.headers.get('Tolvane-Mixed-Eol') === 'true') result.mixedEol = true;
  return result;
}

export async function writeThroughChannel(
  fetchDocument: FetchDocument,
  path: string,
  text: string,
  form: { encoding: Encoding; eol: Eol },
  expected?: ExpectedFile,
): Promise<WriteResult> {
  const headers: Record<string, string> = { 'Tolvane-Encoding': form.encoding, 'Tolvane-Eol': form.eol };
  if (expected !== undefined) {
    headers['Tolvane-Expect'] =
      expected === 'absent' ? 'absent' : `${expected.dev}:${expected.ino}:${expected.size}:${expected.mtimeMs}`;
  }
  const response = await fetchDocument(path, { method: 'POST', body: text, headers });
  if (!response.ok) return failure(response);
  const mtimeMs = numberHeader(response, 'Tolvane-Mtime');
  if (mtimeMs === null) throw new Error('the host did not say when the file was written');
  const written: WriteResult = { mtimeMs };
  for (const [key, name] of [
    ['dev', 'Tolvane-Dev'],
    ['ino', 'Tolvane-Ino'],
    ['size', 'Tolvane-Size'],
  ] as const) {
    const value = numberHeader(response, name);
    if (value !== null) written[key] = value;
  }
  return written;
}

/**
 * Whether the channel can carry the text unchanged. A lone surrogate has no
 * UTF-8 form: fetch would quietly turn it into U+FFFD, so such a text goes
 * through the bridge, which refuses it as before.
 */
export function channelCarries(text: string): boolean {
  return (text as unknown as { isWellFormed(): boolean }).isWellFormed();
}
