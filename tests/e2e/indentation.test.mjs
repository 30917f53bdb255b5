// Tab, Shift+Tab and Enter through the X server in files indented in
// different ways: each file keeps its own indentation, an .editorconfig
// beside a file outweighs what its lines show, the status bar names the
// indentation and changes it, and Escape then Tab still leaves the editor.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { clickElement, editorText, makeSandbox, startApp, stopApp, waitFor, waitTabs } from './support/app.mjs';

const EDITOR = '.cm-editor:not([hidden]) .cm-content';

const FILES = {
  'main.c': 'int main(void) {\n\tif (x) {\n\t\treturn 1;\n\t}\n}\n',
  'tool.py': 'def f():\n    if x:\n        pass\n',
  'conf.yaml': 'a:\n  b: 1\n  c:\n    d: 2\n',
  // Four spaces in its lines, two by the .editorconfig of its folder.
  'proj/wide.py': 'def g():\n    return 1\n',
};

// Per file: its tab, the status bar's words, the line whose end Enter is
// pressed at, and the indent the new line must get.
const CASES = [
  { file: 'main.c', tab: 1, status: 'Tab Width: 4', line: 2, indent: '\t\t', unit: '\t' },
  { file: 'tool.py', tab: 2, status: 'Spaces: 4', line: 2, indent: ' '.repeat(8), unit: ' '.repeat(4) },
  { file: 'conf.yaml', tab: 3, status: 'Spaces: 2', line: 2, indent: '  ', unit: '  ' },
  { file: 'wide.py', tab: 4, status: 'Spaces: 2', line: 1, indent: '  ', unit: '  ' },
];

const statusText = (app) => app.exec('return document.querySelector(".ne-indent").textContent');
const lineOf = async (app, n) => (await editorText(app)).split('\n')[n - 1];

test('Tab, Shift+Tab and Enter follow each file’s own indentation', async () => {
  const sandbox = await makeSandbox('tolvane-indent');
  await mkdir(path.join(sandbox.files, 'proj'));
  await writeFile(path.join(sandbox.files, 'proj/.editorconfig'), 'root = true\n\n[*.py]\nindent_size = 2\n');
  const ctx = await startApp({ sandbox, files: FILES });
  const { app, desktop } = ctx;
  try {
    await waitTabs(app, ['main.c', 'tool.py', 'conf.yaml', '>wide.py']);
    for (const c of CASES) {
      const original = FILES[c.file] ?? FILES[`proj/${c.file}`];
      await desktop.key(`alt+${c.tab}`);
      await waitFor(async () => (await editorText(app)) === original, { what: `${c.file} shown` });
      await clickElement(app, desktop, EDITOR);
      assert.equal(await statusText(app), c.status, `${c.file}: the status bar`);

      // Enter at the end of the line indents the new line by the file's unit.
      await desktop.key('ctrl+Home', ...Array(c.line - 1).fill('Down'), 'End', 'Return');
      await waitFor(async () => (await lineOf(app, c.line + 1)) === c.indent, {
        what: `${c.file}: the indent after Enter`,
      });
      // Shift+Tab takes one unit off, Tab puts it back.
      await desktop.key('shift+Tab');
      assert.equal(await lineOf(app, c.line + 1), c.indent.slice(c.unit.length), `${c.file}: Shift+Tab`);
      await desktop.key('Tab');
      assert.equal(await lineOf(app, c.line + 1), c.indent, `${c.file}: Tab`);

      // With the first line selected, Tab moves the line in and Shift+Tab out.
      await desktop.key('ctrl+Home', 'shift+End', 'Tab');
      const first = original.split('\n')[0];
      assert.equal(await lineOf(app, 1), c.unit + first, `${c.file}: Tab on a selection`);
      await desktop.key('shift+Tab');
      assert.equal(await lineOf(app, 1), first, `${c.file}: Shift+Tab on a selection`);
    }

    // The status bar changes the indentation of the shown document only.
    await desktop.key('alt+2');
    await waitFor(async () => (await statusText(app)) === 'Spaces: 4', { what: 'tool.py shown' });
    await clickElement(app, desktop, '.ne-indent');
    await waitFor(() => app.exec('return !document.querySelector(".ne-palette-overlay").hidden'), {
      what: 'the indentation picker',
    });
    await desktop.key('t', 'a', 'b', 's', 'space', '8', 'Return');
    await waitFor(async () => (await statusText(app)) === 'Tab Width: 8', { what: 'tabs chosen' });
    await desktop.key('ctrl+End', 'Tab');
    await waitFor(async () => (await editorText(app)).endsWith('\n\t'), { what: 'a tab typed' });
    await desktop.key('alt+3');
    await waitFor(async () => (await statusText(app)) === 'Spaces: 2', { what: 'conf.yaml keeps its own' });

    // Escape then Tab moves the focus on instead of indenting.
    await clickElement(app, desktop, EDITOR);
    const before = await editorText(app);
    await desktop.key('Escape', 'Tab');
    assert.equal(
      await app.exec('return document.activeElement === document.querySelector(arguments[0])', EDITOR),
      false,
    );
    assert.equal(await editorText(app), before);
  } finally {
    await stopApp(ctx);
  }
});
