// The editor's highlighter against the library's own: the same classes on
// the same text, for a Markdown document parsed by sections (with code in
// its own language) and for a language without sections.
import '../support/jsdom-layout';
import { describe, expect, it } from 'vitest';
import { EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { forceParsing, Language, LanguageDescription, LanguageSupport, syntaxHighlighting } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { javascript } from '@codemirror/lang-javascript';
import { GFM } from '@lezer/markdown';
import { highlightTree } from '@lezer/highlight';
import { SectionParser, forEachSection } from '../../src/editor/markdown-sections';
import { highlighting } from '../../src/editor/highlighting';
import { inkHighlightStyle, nightHighlightStyle } from '../../src/editor/themes';

const md = markdown({
  base: markdownLanguage,
  extensions: GFM,
  codeLanguages: [LanguageDescription.of({ name: 'javascript', alias: ['js'], support: javascript() })],
});
const sectioned = new LanguageSupport(
  new Language(md.language.data, new SectionParser(md.language.parser), [], 'markdown'),
  md.support,
);

const markdownText =
  Array.from(
    { length: 3 },
    (_, i) =>
      `# Part ${i}\n\nSome *em* and **strong**, \`code\`, a [link](https://example.org).\n\n` +
      `- [ ] a task\n> quoted\n\n\`\`\`js\nconst n = ${i}; // note\n\`\`\`\n\n`,
  ).join('') + '## The end\n';

function shown(doc: string, extensions: Extension): string {
  const view = new EditorView({ state: EditorState.create({ doc, extensions }), parent: document.body });
  forceParsing(view, doc.length, 10000);
  const html = view.contentDOM.innerHTML;
  view.destroy();
  return html;
}

describe('highlighting', () => {
  it.each([
    ['Markdown by sections', markdownText, sectioned, 'The end'],
    ['JavaScript', 'function f(a) {\n  return a + 1; // one more\n}\nconst s = "text";\n', javascript(), 'text'],
  ])('%s: the classes the library would give', (_name, doc, language, last) => {
    const ours = shown(doc, [language, highlighting(inkHighlightStyle, 'light')]);
    expect(ours).toContain(last);
    expect(ours).toMatch(/class="ͼ/);
    expect(ours).toBe(shown(doc, [language, syntaxHighlighting(inkHighlightStyle)]));
  });

  it('a style for the other kind of theme gives no classes', () => {
    const dark = shown(markdownText, [sectioned, highlighting(nightHighlightStyle, 'dark')]);
    expect(dark).toBe(shown(markdownText, [sectioned]));
  });

  it('by sections gives the spans of the whole tree for any range', () => {
    const doc = markdownText.repeat(6);
    const tree = sectioned.language.parser.parse(doc);
    const spans = (from: number, to: number, bySections: boolean) => {
      const out: string[] = [];
      const put = (a: number, b: number, cls: string) => void out.push(`${a}-${b} ${cls}`);
      if (!bySections) highlightTree(tree, inkHighlightStyle, put, from, to);
      else
        forEachSection(tree, from, to, (section, start) =>
          highlightTree(
            section,
            inkHighlightStyle,
            (a, b, cls) => put(a + start, b + start, cls),
            from - start,
            to - start,
          ),
        );
      return out;
    };
    for (let from = 0; from < doc.length; from += 97) {
      const to = Math.min(doc.length, from + 400);
      expect(spans(from, to, true), `${from}-${to}`).toEqual(spans(from, to, false));
    }
  });
});
