// A picture on the real clipboard (xclip offering image/png) pasted with
// Ctrl+V into a Markdown document: the host writes the PNG's bytes as they
// were into assets/ beside the document, and the link goes in at the caret
// with the alt text's place selected, so the next keys name the picture.
// An untitled document is saved first, through the save dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { sleep, story, waitFor, waitTabs, editorText, xdotool } from './support/app.mjs';

const LINK = /!\[\]\(assets\/(notes|pics)-\d{8}-\d{6}\.png\)/;

// A small PNG of its own, written by ImageMagick with a comment so that a
// re-encoded copy could not match its bytes.
function makePng(file) {
  execFileSync('convert', ['-size', '23x17', 'gradient:#1d6fa5-#f2c14e', '-set', 'comment', 'tolvane', `png:${file}`]);
}

// xclip stays behind to own the clipboard; it must not hold our pipes.
function offerPicture(file) {
  execFileSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', file], { stdio: 'ignore' });
}

function selection(app) {
  return app.exec(`
    const el = document.querySelector('.cm-editor:not([hidden]) .cm-content');
    const { from, to } = window.__tolvaneTest.editorView(el).state.selection.main;
    return [from, to];`);
}

async function pictureIn(folder) {
  return waitFor(async () => (await readdir(folder).catch(() => [])).find((n) => n.endsWith('.png')) ?? null, {
    what: `a picture in ${folder}`,
  });
}

story(
  'Ctrl+V of a PNG saves it unchanged in assets/ and links it at the caret, the alt text next',
  { name: 'tolvane-pictures', files: { 'notes.md': '# Notes\n\nSee: \n' } },
  async ({ app, desktop, file }) => {
    const png = file('shot.png');
    makePng(png);
    offerPicture(png);
    await waitTabs(app, ['>notes.md']);
    await desktop.key('ctrl+End', 'Up', 'End');
    await desktop.key('ctrl+v');

    const name = await pictureIn(file('assets'));
    assert.deepEqual(await readFile(path.join(file('assets'), name)), await readFile(png));
    const text = await waitFor(async () => ((await editorText(app)).match(LINK) ? editorText(app) : null), {
      what: 'the link',
    });
    assert.equal(text, `# Notes\n\nSee: ![](assets/${name})\n`);
    const alt = '# Notes\n\nSee: ![';
    assert.deepEqual(await selection(app), [alt.length, alt.length]);

    xdotool('type', '--delay', '30', 'chart');
    await waitFor(async () => (await editorText(app)) === `# Notes\n\nSee: ![chart](assets/${name})\n`, {
      what: 'the alt text typed',
    });
    // A second paste in the same second never replaces the first picture.
    await desktop.key('End', 'Return', 'ctrl+v');
    await waitFor(async () => (await readdir(file('assets'))).length === 2, { what: 'a second picture' });
    assert.deepEqual(await readFile(path.join(file('assets'), name)), await readFile(png));

    // Text on the clipboard pastes as text, and no picture is made of it.
    execFileSync('xclip', ['-selection', 'clipboard'], { input: 'words', stdio: ['pipe', 'ignore', 'ignore'] });
    await sleep(200);
    await desktop.key('ctrl+End', 'ctrl+v');
    await waitFor(async () => (await editorText(app)).endsWith('words'), { what: 'the text pasted' });
    await sleep(500);
    assert.equal((await readdir(file('assets'))).length, 2);
  },
);

story(
  'Ctrl+V of a picture into an untitled document asks where to save it first',
  { name: 'tolvane-pictures' },
  async ({ app, desktop, file }) => {
    const png = file('shot.png');
    makePng(png);
    offerPicture(png);
    await desktop.key('ctrl+n');
    await waitTabs(app, ['>Untitled']);
    await desktop.key('ctrl+v');
    await desktop.typeAndConfirm(await desktop.dialog('^Save$'), file('pics.md'));
    const name = await pictureIn(file('assets'));
    assert.match(name, /^pics-\d{8}-\d{6}\.png$/);
    assert.deepEqual(await readFile(path.join(file('assets'), name)), await readFile(png));
    await waitFor(async () => (await editorText(app)) === `![](assets/${name})`, { what: 'the link' });
    await sleep(200);
    await waitTabs(app, ['>pics.md*']);
  },
);
