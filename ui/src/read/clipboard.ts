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

/** The article's HTML for the clipboard; with `slices`, made a little at a time between frames. */
export async function htmlForClipboard(text: string, slices?: Slices): Promise<string> {
  // Math stays as written: the copy cannot carry KaTeX's style sheet along.
  // Nor the source-line marks, which mean nothing outside the reader, nor
  // the front matter, which is about the file rather than part of its text.
  const options = { math: false, marks: false, metadata: false };
  const { chunks } = await renderMarkdownChunks(text, options, slices?.pause);
  const parts: string[] = [];
  let deadline = performance.now() + SLICE_MS;
  for (let i = 0; i < chunks.length; i++) {
    parts.push(chunks[i].html());
    if (!slices || performance.now() < deadline) continue;
    slices.progress?.((i + 1) / chunks.length);
    await slices.pause();
    deadline = performance.now() + SLICE_MS;
  }
  return `<article style="${ARTICLE_STYLE}">${parts.join('')}</article>`;
}
