// The title a PDF carries in its properties: a Markdown document's front
// matter title or first heading, else the document's name (never the
// window's title, with its unsaved mark and the program's name).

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

/** Front matter opens on the first line and closes within the first hundred. */
const FRONT_MATTER_LINES = 100;

/** Where the text after the front matter starts, and the title the front matter gives. */
function frontMatter(lines: string[]): { after: number; title: string | null } {
  if (lines[0]?.trimEnd() !== '---') return { after: 0, title: null };
  for (let i = 1; i < Math.min(lines.length, FRONT_MATTER_LINES); i += 1) {
    const line = lines[i].trimEnd();
    if (line !== '---' && line !== '...') continue;
    const field = lines.slice(1, i).find((l) => /^title:/.test(l));
    const title = field ? plain(field.slice('title:'.length).replace(/^\s*(["'])(.*)\1\s*$/, '$2')) : '';
    return { after: i + 1, title: title || null };
  }
  return { after: 0, title: null };
}

/** The front matter's title or the first heading of a Markdown text outside code fences, or null. */
export function firstHeading(text: string): string | null {
  const lines = text.split('\n', 4000);
  const front = frontMatter(lines);
  if (front.title) return front.title;
  let fence: string | null = null;
  for (let i = front.after; i < lines.length; i += 1) {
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
