// Pathological Markdown in the real editor: a document of tens of thousands
// of open link and emphasis markers opens, shows Live, and takes a key typed
// through the X server where it was typed, with the paragraph above it still
// drawn as Live draws it.
import assert from 'node:assert/strict';
import { waitFor, editorText, waitTabs, xdotool, story } from './support/app.mjs';

const head = 'Some *kept* text\n\n';
const hard = `${'[a]('.repeat(50000)}\n\n${'*a_'.repeat(50000)}\n\n${'word *em* [l](u) '.repeat(4000)}\n`;
const EDITOR = '.cm-editor:not([hidden]) .cm-content';

story(
  'a document of 50,000 open links and emphasis marks opens in Live and takes a typed key',
  { name: 'tolvane-hard-md', files: { 'hard.md': head + hard } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>hard.md']);
    await waitFor(() => app.exec('return !!document.querySelector(arguments[0])', EDITOR), { what: 'the editor' });
    desktop.focusMain();
    xdotool('key', 'ctrl+2');
    await waitFor(async () => (await app.exec(`return document.querySelector('.ne-shell').dataset.mode`)) === 'live', {
      what: 'Live',
    });
    await app.exec('document.querySelector(arguments[0]).focus()', EDITOR);
    xdotool('key', 'ctrl+Home', 'Down', 'Down');
    xdotool('type', 'Z');
    await waitFor(async () => (await editorText(app)) === `${head}Z${hard}`, {
      what: 'the key at the start of the third line',
      timeout: 30000,
    });
    // Away from the cursor, the first paragraph's emphasis is drawn and its marks hidden.
    await waitFor(
      () =>
        app.exec(
          `const e = document.querySelector('.cm-line .ne-md-emph');
          return !!e && e.textContent === 'kept' && e.closest('.cm-line').textContent === 'Some kept text';`,
        ),
      { what: 'the emphasis drawn in Live' },
    );
    assert.equal(await editorText(app), `${head}Z${hard}`);
  },
);
