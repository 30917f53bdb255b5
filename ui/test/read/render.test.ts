// Markdown to the reading view's HTML, as fixtures: source in, HTML out.
import { afterEach, describe, expect, test } from 'vitest';
import { mathFor, renderMarkdown } from '../../src/read/render';
import { htmlForClipboard } from '../../src/read/clipboard';

/** What in a piece of HTML could run script or leave the page: elements, handlers, targets. */
function hazards(html: string): string[] {
  const template = document.createElement('template');
  template.innerHTML = html;
  const found: string[] = [];
  for (const el of Array.from(template.content.querySelectorAll('*'))) {
    if (/^(script|iframe|object|embed|form|base|meta|link|style)$/i.test(el.tagName)) found.push(el.tagName);
    for (const attr of Array.from(el.attributes)) {
      if (/^on/i.test(attr.name)) found.push(`${el.tagName} ${attr.name}`);
      if (
        /^(href|xlink:href|action|formaction)$/i.test(attr.name) &&
        /^\s*(javascript|vbscript|data):/i.test(attr.value)
      )
        found.push(`${el.tagName} ${attr.name}=${attr.value}`);
    }
  }
  return found;
}

const TABLE = `<div class="ne-table-scroll"><table data-line="8">
<thead>
<tr>
<th>a</th>
<th>b</th>
</tr>
</thead>
<tbody>
<tr>
<td>1</td>
<td>2</td>
</tr>
</tbody>
</table></div>`;

const fixtures: Array<[string, string, string]> = [
  ['empty source', '', ''],
  [
    'twelve lines: heading, paragraph, list, table, paragraph, each marked with the line it starts on',
    '# Title\nfirst line\nsecond line\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nlast',
    `<h1 data-line="1">Title</h1>\n<p data-line="2">first line\nsecond line</p>\n<ul data-line="5">\n<li>one</li>\n<li>two</li>\n</ul>\n${TABLE}\n<p data-line="12">last</p>\n`,
  ],
  [
    'backtick fence, then text',
    '```js\nlet a = 1;\n```\nafter',
    '<pre data-line="1"><code class="language-js">let a = 1;\n</code></pre>\n<p data-line="4">after</p>\n',
  ],
  [
    'indented fence opener is still a fence',
    'intro\n\n  ```\n  # not a heading\n  ```\n\nend',
    '<p data-line="1">intro</p>\n<pre data-line="3"><code># not a heading\n</code></pre>\n<p data-line="7">end</p>\n',
  ],
  [
    'tilde fence, then text',
    '~~~\ncode\n~~~\nafter',
    '<pre data-line="1"><code>code\n</code></pre>\n<p data-line="4">after</p>\n',
  ],
  [
    'raw HTML is text',
    '<script>alert(1)</script>\n\n<img src=x onerror=alert(1)>',
    '<p data-line="1">&lt;script&gt;alert(1)&lt;/script&gt;</p>\n<p data-line="3">&lt;img src=x onerror=alert(1)&gt;</p>\n',
  ],
  [
    'a link to an embedded picture loses its target, keeps its text',
    'see [the chart](data:image/png;base64,iVBORw0KGgo=) here',
    '<p data-line="1">see <a>the chart</a> here</p>\n',
  ],
  ['math off: dollars stay text', 'cost $x^2$ here', '<p data-line="1">cost $x^2$ here</p>\n'],
  [
    'task list and footnote markup; the notes list is not in the source, the note is',
    '- [x] done\n- [ ] open\n\nnote[^1]\n\n[^1]: the note',
    '<ul data-line="1" class="contains-task-list">\n' +
      '<li class="task-list-item"><input class="task-list-item-checkbox" checked="" disabled="" type="checkbox"> done</li>\n' +
      '<li class="task-list-item"><input class="task-list-item-checkbox" disabled="" type="checkbox"> open</li>\n</ul>\n' +
      '<p data-line="4">note<sup class="footnote-ref"><a href="#fn1" id="fnref1">[1]</a></sup></p>\n' +
      '<hr class="footnotes-sep">\n<section class="footnotes">\n<ol class="footnotes-list">\n' +
      '<li id="fn1" class="footnote-item"><p data-line="6">the note <a href="#fnref1" class="footnote-backref">↩︎</a></p>\n</li>\n</ol>\n</section>\n',
  ],
  [
    'bare web address becomes a link; an unclosed fence swallows the rest',
    'see https://example.com\n\n```\nopen\n\n# inside',
    '<p data-line="1">see <a href="https://example.com">https://example.com</a></p>\n<pre data-line="3"><code>open\n\n# inside</code></pre>\n',
  ],
];

describe('renderMarkdown', () => {
  test.each(fixtures)('%s', async (_name, source, expected) => {
    expect((await renderMarkdown(source)).html).toBe(expected);
  });

  test('CRLF input is marked exactly as its LF form', async () => {
    const lf = fixtures[1][1];
    const crlf = lf.replace(/\n/g, '\r\n');
    expect((await renderMarkdown(crlf)).html).toBe((await renderMarkdown(lf)).html);
  });
});

describe('front matter', () => {
  // A block closing on line `closing`, then the body.
  const closingOn = (closing: number) =>
    ['---', ...Array.from({ length: closing - 2 }, (_, i) => `k${i}: v`), '---', '', '# Body'].join('\n');
  test.each([
    [
      'shown as a muted block of its own text, escaped',
      '---\ntitle: A <b>\nauthor: B\n---\n\n# Body',
      '<pre data-line="1" class="ne-front-matter">title: A &lt;b&gt;\nauthor: B\n</pre>\n<h1 data-line="6">Body</h1>\n',
    ],
    [
      'closed by three dots, empty',
      '---\n...\ntext',
      '<pre data-line="1" class="ne-front-matter"></pre>\n<p data-line="3">text</p>\n',
    ],
    [
      'closing on line 100',
      closingOn(100),
      `<pre data-line="1" class="ne-front-matter">${Array.from({ length: 98 }, (_, i) => `k${i}: v\n`).join('')}</pre>\n<h1 data-line="102">Body</h1>\n`,
    ],
  ])('%s', async (_name, source, expected) => {
    expect((await renderMarkdown(source)).html).toBe(expected);
  });

  test.each([
    ['closing on line 101: too late', closingOn(101)],
    ['not on the first line', '\n---\ntitle: x\n---\n'],
    ['never closed', '---\ntitle: x\n'],
    ['inside a quotation', '> ---\n> title: x\n> ---\n'],
  ])('not front matter: %s', async (_name, source) => {
    const { html } = await renderMarkdown(source);
    expect(html).not.toContain('ne-front-matter');
    expect(html).toMatch(/<hr|<blockquote|<p/);
  });

  test('Copy as HTML leaves it out', async () => {
    const html = await htmlForClipboard('---\ntitle: x\n---\n\nText');
    expect(html).not.toContain('title');
    expect(html).toContain('<p>Text</p>');
  });
});

describe('math', () => {
  afterEach(() => document.head.querySelectorAll('link[data-ne-katex]').forEach((l) => l.remove()));

  test('off: no typesetting and no style sheet', async () => {
    const { html } = await renderMarkdown('area $\\pi r^2$', { math: false });
    expect(html).not.toContain('katex');
    expect(document.querySelectorAll('link[data-ne-katex]')).toHaveLength(0);
  });

  test('on: typeset, and one style-sheet link however often it renders', async () => {
    for (let i = 0; i < 3; i++) {
      const { html } = await renderMarkdown('area $\\pi r^2$\n\n$$\nx^2\n$$', { math: true });
      expect(html).toContain('<span class="katex">');
      expect(html).toMatch(/<p data-line="3" class="katex-block">/);
    }
    const links = document.querySelectorAll('link[data-ne-katex]');
    expect(links).toHaveLength(1);
    expect(links[0].getAttribute('href')).toBe('katex/katex.css');
    expect(links[0].getAttribute('rel')).toBe('stylesheet');
  });

  test('on, without a formula: no style sheet', async () => {
    await renderMarkdown('no math here, just $5', { math: true });
    expect(document.querySelectorAll('link[data-ne-katex]')).toHaveLength(0);
  });

  test('a text without a dollar sign renders the same with math on and off', async () => {
    const text = '# T\n\nText with *x*, `y`, a [link](https://a.example/) and 5 USD.\n\n| a |\n|---|\n| b |\n';
    expect(mathFor(text, true)).toEqual({ math: false });
    expect(mathFor(`${text}$x$`, true)).toEqual({ math: true });
    expect((await renderMarkdown(text, { math: true })).html).toBe((await renderMarkdown(text, { math: false })).html);
  });

  test('what KaTeX cannot parse stays as its source; untrusted commands do nothing', async () => {
    const { html } = await renderMarkdown(
      'bad $\\frac{1$ and $\\href{javascript:alert(1)}{x}$ and $\\htmlData{onclick=alert(1)}{y}$',
      { math: true },
    );
    expect(html).toContain('>\\frac{1</span>');
    expect(hazards(html)).toEqual([]);
    expect(html).not.toContain('data-onclick');
  });
});

describe('dangerous link targets', () => {
  // markdown-it's own check refuses script targets (the text stays as
  // written); an embedded document loses its target and keeps its text.
  test.each([
    ['[x](javascript:alert(1))', '[x](javascript:alert(1))'],
    ['[x](VBScript:x "t")', '[x](VBScript:x &quot;t&quot;)'],
    ['[x](data:text/html,x)', '[x](data:text/html,x)'],
    ['[x](DATA:image/png;base64,iVBORw0KGgo= "t")', '<a title="t">x</a>'],
    ['[x](java&#115;cript&#x3A;alert(1))', '[x](javascript:alert(1))'],
    ['[x](java&#9;script:x)', '<a href="java%09script:x">x</a>'],
    [
      '<https://example.com/javascript:>',
      '<a href="https://example.com/javascript:">https://example.com/javascript:</a>',
    ],
    ['[x](#fn1 "t")', '<a href="#fn1" title="t">x</a>'],
  ])('%s', async (source, expected) => {
    expect((await renderMarkdown(source)).html).toBe(`<p data-line="1">${expected}</p>\n`);
  });

  test('hostile Markdown keeps no dangerous target', async () => {
    const source = [
      '[a](javascript:alert(1)) [b](JaVaScRiPt:alert(1)) [c](vbscript:msgbox) [d](data:text/html;base64,PHNjcmlwdD4=)',
      '[e](java&#115;cript:alert(1)) [f](&#106;avascript:alert(1)) [g](javascript&colon;alert(1))',
      '<javascript:alert(1)> <https://ok.example>',
      '[ref][r]',
      '',
      '[r]: javascript:alert(1)',
      '',
      '![img](data:image/png;base64,AAAA) ![x](x.png "t\\" onerror=\\"alert(1)")',
    ].join('\n');
    const { html } = await renderMarkdown(source, { math: true });
    const hrefs = [...html.matchAll(/href="([^"]*)"/g)].map((m) => m[1]);
    expect(hrefs).toEqual(['https://ok.example']);
    expect(hazards(html)).toEqual([]);
  });
});

describe('copy as HTML', () => {
  test('one styled article, no line marks, tables still wrapped, math typeset with its MathML', async () => {
    const html = await htmlForClipboard('# T\n\n| a |\n|---|\n| 1 |\n\n$a\\,b$');
    expect(
      html.startsWith(
        `<article style="font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,Helvetica,Arial,sans-serif;` +
          'line-height:1.65;color:#0f0f0f;background:#fff;max-width:70ch;margin:0 auto;padding:0 1rem">' +
          '<h1>T</h1>\n<div class="ne-table-scroll"><table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n' +
          '<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table></div>\n<p><span class="katex">',
      ),
    ).toBe(true);
    // The formula's source whole (a thin space is no escaped comma), as MathML and as KaTeX's HTML.
    expect(html).toContain('<annotation encoding="application/x-tex">a\\,b</annotation>');
    expect(html).toContain('<math xmlns="http://www.w3.org/1998/Math/MathML">');
    expect(html).toContain('class="katex-html"');
    expect(html).not.toMatch(/\$|data-line/);
    expect(html.endsWith('</p>\n</article>')).toBe(true);
  });
});
