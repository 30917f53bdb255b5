// Ctrl+Shift+O through the X server: the palette lists a Markdown file's
// headings nested by level and a Python file's classes and functions; typing
// filters and Enter brings the chosen one to the top, in Source, Live and
// Read alike.
import assert from 'node:assert/strict';
import { clickElement, story, waitFor, waitTabs } from './support/app.mjs';

const EDITOR = '.cm-editor:not([hidden]) .cm-content';
const filler = (n) => Array.from({ length: n }, (_, i) => `Paragraph line ${i + 1} of the filler text.\n`).join('\n');
const GUIDE = [
  '# Guide\n',
  filler(30),
  '## Install\n',
  filler(30),
  '### From source\n',
  filler(30),
  '## Usage details\n',
  filler(30),
  '```sh\n# not a heading\n```\n',
  '# Appendix\n',
  filler(30),
].join('\n');
const lineOfText = (text, wanted) => text.split('\n').indexOf(wanted) + 1;

const SHAPES =
  'import math\n\n\nclass Shape:\n    def area(self):\n        return 0\n\n\ndef main():\n    print(Shape().area())\n';

const options = async (app) =>
  app.exec(`return [...document.querySelectorAll('.ne-palette-option')].map((o) => {
    const title = o.querySelector('.ne-palette-title');
    return (title.style.paddingInlineStart || '0') + ' ' + title.textContent + ' ' + o.querySelector('.ne-palette-keys').textContent;
  });`);
const paletteOpen = (app) => app.exec('return !document.querySelector(".ne-palette-overlay").hidden');

// The caret's line, and whether the line's block sits at the top of the visible editor.
const editorPlace = (app, line) =>
  app.exec(
    `const view = window.__tolvaneTest.editorView(document.querySelector(arguments[0]));
    const head = view.state.selection.main.head;
    const block = view.lineBlockAt(view.state.doc.line(arguments[1]).from);
    const top = view.scrollDOM.getBoundingClientRect().top - view.documentTop;
    return { caret: view.state.doc.lineAt(head).number, nearTop: Math.abs(block.top - top) < 40 };`,
    EDITOR,
    line,
  );

async function pick(ctx, query) {
  const { app, desktop } = ctx;
  await desktop.key('ctrl+shift+o');
  await waitFor(() => paletteOpen(app), { what: 'the outline palette' });
  for (const ch of query) await desktop.key(ch === ' ' ? 'space' : ch);
  await desktop.key('Return');
  await waitFor(async () => !(await paletteOpen(app)), { what: 'the palette to close' });
}

story(
  'Ctrl+Shift+O lists headings nested by level and jumps to one in Live, Source and Read',
  { name: 'tolvane-outline', files: { 'shapes.py': SHAPES, 'guide.md': GUIDE } },
  async (ctx) => {
    const { app, desktop } = ctx;
    await waitTabs(app, ['shapes.py', '>guide.md']);
    await clickElement(app, desktop, EDITOR);

    await desktop.key('ctrl+shift+o');
    await waitFor(() => paletteOpen(app), { what: 'the outline palette' });
    assert.deepEqual(await options(app), [
      '0 Guide ',
      '1.1em Install ',
      '2.2em From source ',
      '1.1em Usage details ',
      '0 Appendix ',
    ]);
    await desktop.key('Escape');

    // Live (the starting mode), then Source: the caret goes to the heading,
    // and the heading to the top.
    for (const [mode, query, heading] of [
      ['live', 'usage', '## Usage details'],
      ['source', 'from src', '### From source'],
    ]) {
      if (mode === 'source') await desktop.key('ctrl+1');
      await pick(ctx, query);
      const line = lineOfText(GUIDE, heading);
      await waitFor(async () => (await editorPlace(app, line)).nearTop, { what: `${heading} at the top in ${mode}` });
      assert.equal((await editorPlace(app, line)).caret, line, `the caret on ${heading} in ${mode}`);
    }

    // Read: the heading's block comes to the top of the article.
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec('return !!document.querySelector(".ne-read-scroller:not([hidden]) h1")'), {
      what: 'the article',
    });
    await pick(ctx, 'appendix');
    const line = lineOfText(GUIDE, '# Appendix');
    await waitFor(
      () =>
        app.exec(
          `const scroller = document.querySelector('.ne-read-scroller');
          const block = scroller.querySelector('[data-line="' + arguments[0] + '"]');
          return !!block && Math.abs(block.getBoundingClientRect().top - scroller.getBoundingClientRect().top) < 80;`,
          line,
        ),
      { what: 'the Appendix at the top of the article' },
    );
  },
);

story(
  'Ctrl+Shift+O lists a Python file’s classes and functions and jumps to one',
  { name: 'tolvane-outline', files: { 'shapes.py': SHAPES } },
  async (ctx) => {
    const { app, desktop } = ctx;
    await waitTabs(app, ['>shapes.py']);
    await clickElement(app, desktop, EDITOR);
    await desktop.key('ctrl+shift+o');
    await waitFor(() => paletteOpen(app), { what: 'the outline palette' });
    assert.deepEqual(await options(app), ['0 Shape class', '1.1em area function', '0 main function']);
    await desktop.key('Escape');
    await pick(ctx, 'main');
    assert.equal((await editorPlace(app, 9)).caret, 9);
  },
);
