// The title a PDF carries in its properties: a Markdown document's first
// heading, else the document's name (never the window's title, with its
// unsaved mark and the program's name).

const ATX = /^ {0,3}#{1,6}[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$/;
const SETEXT = /^ {0,3}(=+|-+)[ \t]*$/;
const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/** The text of a heading's source, without the emphasis and code marks around its words. */
function plain(source: string): string {
  return source
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/[*_`~]+/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** The first heading of a Markdown text outside code fences, or null. */
export function firstHeading(text: string): string | null {
  const lines = text.split('\n', 4000);
  let fence: string | null = null;
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const open = FENCE.exec(line);
    if (fence !== null) {
      if (open && open[1][0] === fence[0] && open[1].length >= fence.length) fence = null;
      continue;
    }
    if (open) {
      fence = open[1];
      continue;
    }
    const atx = ATX.exec(line);
    if (atx) {
      const title = plain(atx[1]);
      if (title) return title;
      continue;
    }
    const next = lines[i + 1];
    if (line.trim() !== '' && next !== undefined && SETEXT.test(next) && !/^ {0,3}[-*+>]/.test(line)) {
      const title = plain(line);
      if (title) return title;
    }
  }
  return null;
}

export function pdfTitle(name: string, languageId: string, text: string | null): string {
  return (languageId === 'markdown' && text !== null ? firstHeading(text) : null) ?? name;
}
