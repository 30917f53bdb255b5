// Files dragged onto the window through the X server, from a small GTK drag
// source (tests/tools/drag-source.c) moved by xdotool as the mouse. A drag
// that only passes over the window opens nothing; a drop opens the file and
// types nothing into any document; a text drag from another program still
// drops its text into the editor; a picture dropped on a Markdown document is
// copied beside it and linked instead; a folder dropped opens in the side panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  launch,
  makeSandbox,
  root,
  sleep,
  waitFor,
  attachDesktop,
  editorText,
  tabs,
  waitTabs,
  xdotool,
} from './support/app.mjs';

const SOURCE = { x: 1100, y: 200 };

function startDragSource(...args) {
  const proc = spawn(path.join(root, 'build/tools/drag-source'), [String(SOURCE.x), String(SOURCE.y), ...args], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const lines = [];
  proc.stdout.on('data', (chunk) => lines.push(...String(chunk).split('\n').filter(Boolean)));
  return {
    ready: () => waitFor(() => lines.includes('ready'), { what: 'the drag source' }),
    ended: (count) => waitFor(() => lines.filter((l) => l === 'ended').length >= count, { what: 'the drag to end' }),
    stop: () => proc.kill(),
  };
}

// Presses on the source, moves over the editor (pausing there as a hand
// would), and lets go either over the editor or over the empty desktop.
async function drag(over, releaseAt) {
  const from = { x: SOURCE.x + 100, y: SOURCE.y + 60 };
  xdotool('mousemove', String(from.x), String(from.y));
  await sleep(200);
  xdotool('mousedown', '1');
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from.x + ((over.x - from.x) * i) / steps);
    const y = Math.round(from.y + ((over.y - from.y) * i) / steps);
    xdotool('mousemove', String(x), String(y));
    await sleep(40);
  }
  for (const dx of [6, -6, 0]) {
    xdotool('mousemove', String(over.x + dx), String(over.y));
    await sleep(150);
  }
  if (releaseAt !== over) {
    xdotool('mousemove', String(releaseAt.x), String(releaseAt.y));
    await sleep(200);
    xdotool('mousemove', String(releaseAt.x + 4), String(releaseAt.y));
    await sleep(200);
  }
  xdotool('mouseup', '1');
}

function editorPoint(desktop) {
  const geo = xdotool('getwindowgeometry', '--shell', desktop.main);
  const x = Number(geo.match(/X=(\d+)/)[1]);
  const y = Number(geo.match(/Y=(\d+)/)[1]);
  return { x: x + 450, y: y + 300 };
}

test('a file dragged over the window opens only when dropped, and types nothing into the editor', async () => {
  const app = await launch();
  const notes = path.join(app.sandbox.files, 'notes.md');
  await writeFile(notes, '# notes\n');
  const source = startDragSource('--files', pathToFileURL(notes).href);
  try {
    const desktop = await attachDesktop(app);
    await source.ready();
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitTabs(app, ['>Untitled']);
    const editor = editorPoint(desktop);

    // Over the editor and away again, let go on the bare desktop.
    await drag(editor, { x: 1300, y: 1000 });
    await source.ended(1);
    await sleep(1000);
    assert.deepEqual(await tabs(app), ['>Untitled']);
    assert.equal(await editorText(app), '');

    // Dropped: the file opens, and no document took the file's URI as text.
    await drag(editor, editor);
    await source.ended(2);
    await waitTabs(app, ['Untitled', '>notes.md']);
    assert.equal(await editorText(app), '# notes\n');
    await sleep(500);
    assert.deepEqual(await tabs(app), ['Untitled', '>notes.md']);
  } finally {
    source.stop();
    await app.close();
    await app.sandbox.remove();
  }
});

test('text dragged from another program is dropped into the editor', async () => {
  const app = await launch();
  const source = startDragSource('--text', 'dragged words');
  try {
    const desktop = await attachDesktop(app);
    await source.ready();
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitTabs(app, ['>Untitled']);
    const editor = editorPoint(desktop);
    await drag(editor, editor);
    await source.ended(1);
    await waitFor(async () => (await editorText(app)) === 'dragged words', { what: 'the dropped text' });
    await waitTabs(app, ['>Untitled*']);
  } finally {
    source.stop();
    await app.close();
    await app.sandbox.remove();
  }
});

test('a picture dropped on a Markdown document is copied beside it and linked; a text file dropped with it opens', async () => {
  const sandbox = await makeSandbox('tolvane-drop');
  await writeFile(path.join(sandbox.files, 'notes.md'), 'Intro\n');
  const app = await launch({ args: ['notes.md'], sandbox });
  const shot = path.join(app.sandbox.files, 'shot one.png');
  execFileSync('convert', ['-size', '9x7', 'xc:#3a7', `png:${shot}`]);
  const list = path.join(app.sandbox.files, 'list.txt');
  await writeFile(list, 'milk\n');
  const source = startDragSource('--files', pathToFileURL(shot).href, pathToFileURL(list).href);
  try {
    const desktop = await attachDesktop(app);
    await source.ready();
    await waitTabs(app, ['>notes.md']);
    await desktop.key('ctrl+End');
    const editor = editorPoint(desktop);
    await drag(editor, editor);
    await source.ended(1);
    await waitTabs(app, ['notes.md*', '>list.txt']);
    const assets = path.join(app.sandbox.files, 'assets');
    assert.deepEqual(await readdir(assets), ['shot-one.png']);
    assert.deepEqual(await readFile(path.join(assets, 'shot-one.png')), await readFile(shot));
    assert.ok(await stat(shot), 'copied, not moved');
    assert.equal(await editorText(app), 'milk\n');
    await desktop.key('ctrl+Page_Up');
    await waitTabs(app, ['>notes.md*', 'list.txt']);
    assert.equal(await editorText(app), 'Intro\n![](assets/shot-one.png)');
  } finally {
    source.stop();
    await app.close();
    await app.sandbox.remove();
  }
});

test('a folder dropped on the window opens in the side panel', async () => {
  const app = await launch();
  const folder = path.join(app.sandbox.files, 'notes');
  await mkdir(path.join(folder, 'drafts'), { recursive: true });
  await writeFile(path.join(folder, 'index.md'), '# index\n');
  const source = startDragSource('--files', pathToFileURL(folder).href);
  try {
    const desktop = await attachDesktop(app);
    await source.ready();
    const editor = editorPoint(desktop);
    await drag(editor, editor);
    await source.ended(1);
    await waitFor(
      async () =>
        JSON.stringify(
          await app.exec(`return [...document.querySelectorAll('.ne-tree-row[data-path]')].map((r) => r.dataset.path)`),
        ) === JSON.stringify(['drafts', 'index.md']),
      { what: 'the dropped folder in the tree' },
    );
    assert.equal(await app.exec('return document.querySelector(".ne-tree-root").textContent'), 'notes');
    assert.deepEqual(await tabs(app), []);
  } finally {
    source.stop();
    await app.close();
    await app.sandbox.remove();
  }
});
