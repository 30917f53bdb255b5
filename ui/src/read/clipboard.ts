// Copy as HTML: the article as one self-contained, styled element, so that
// it pastes into a mail or a web page looking like the reading view.
import { SLICE_MS, renderMarkdownChunks, type Slices } from './chunks';

const ARTICLE_STYLE = [
  "font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Helvetica,Arial,sans-serif",
  'line-height:1.65',
  'color:#0f0f0f',
  'background:#fff',
  'max-width:70ch',
  'margin:0 auto',
  'padding:0 1rem',
].join(';');

/**
 * About how many characters a piece of the copy holds: a long article's
 * HTML (tens of megabytes) joined, encoded and sent as one string would
 * hold the page for seconds.
 */
export const PIECE_CHARS = 1 << 18;

/**
 * The article's HTML for the clipboard in pieces of about `PIECE_CHARS`,
 * in order; with `slices`, made a little at a time between frames.
 */
export async function* htmlPieces(text: string, slices?: Slices): AsyncGenerator<string> {
  // Math typeset as KaTeX's HTML with MathML beside it: a rich editor
  // without KaTeX's style sheet still shows the formula from the MathML.
  // Without the source-line marks, which mean nothing outside the reader,
  // and the front matter, which is about the file rather than its text.
  const options = { math: true, marks: false, metadata: false };
  const { chunks } = await renderMarkdownChunks(text, options, slices?.pause);
  let parts: string[] = [`<article style="${ARTICLE_STYLE}">`];
  let size = 0;
  const budget = () => slices?.budget?.() ?? SLICE_MS;
  let deadline = performance.now() + budget();
  for (let i = 0; i < chunks.length; i++) {
    const html = chunks[i].html();
    parts.push(html);
    size += html.length;
    if (size >= PIECE_CHARS) {
      yield parts.join('');
      parts = [];
      size = 0;
    }
    if (!slices || performance.now() < deadline) continue;
    slices.progress?.((i + 1) / chunks.length);
    await slices.pause();
    deadline = performance.now() + budget();
  }
  parts.push('</article>');
  yield parts.join('');
}

/** The article's HTML for the clipboard; with `slices`, made a little at a time between frames. */
export async function htmlForClipboard(text: string, slices?: Slices): Promise<string> {
  const parts: string[] = [];
  for await (const piece of htmlPieces(text, slices)) parts.push(piece);
  return parts.join('');
}
