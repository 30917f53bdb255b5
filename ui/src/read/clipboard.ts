// Copy as HTML: the article as one self-contained, styled element, so that
// it pastes into a mail or a web page looking like the reading view.
import { renderMarkdown } from './render';

const ARTICLE_STYLE = [
  "font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Helvetica,Arial,sans-serif",
  'line-height:1.65',
  'color:#0f0f0f',
  'background:#fff',
  'max-width:70ch',
  'margin:0 auto',
  'padding:0 1rem',
].join(';');

export async function htmlForClipboard(text: string): Promise<string> {
  // Math stays as written: the copy cannot carry KaTeX's style sheet along.
  // Nor the source-line marks, which mean nothing outside the reader, nor
  // the front matter, which is about the file rather than part of its text.
  const { html } = await renderMarkdown(text, { math: false, marks: false, metadata: false });
  return `<article style="${ARTICLE_STYLE}">${html}</article>`;
}
