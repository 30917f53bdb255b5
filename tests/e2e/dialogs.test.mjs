// Native dialogs on the real editor sit over the main window, centred on it,
// wherever that window stands: the open dialog and a question, with the main
// window moved away from the screen's corner first. Under Xvfb there is no
// window manager to place them; what places them is the editor itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { sleep, story, typeInEditor, waitFor, waitTabs, tabs, xdotool } from './support/app.mjs';

function centre(id) {
  const geo = xdotool('getwindowgeometry', '--shell', id);
  const [x, y, w, h] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((k) => Number(new RegExp(`\\b${k}=(\\d+)`).exec(geo)[1]));
  return { x: x + w / 2, y: y + h / 2 };
}

function assertOver(dialog, main, what) {
  const transient = execFileSync('xprop', ['-id', dialog, 'WM_TRANSIENT_FOR']).toString();
  assert.equal(Number(/window id # (0x[0-9a-f]+)/.exec(transient)?.[1]), Number(main), `${what}: on the main window`);
  const [a, b] = [centre(dialog), centre(main)];
  assert.ok(Math.abs(a.x - b.x) <= 2 && Math.abs(a.y - b.y) <= 2, `${what}: centred ${JSON.stringify({ a, b })}`);
}

story(
  'the open dialog and a question stand centred over the main window, wherever it is',
  { name: 'tolvane-dialogs', files: { 'notes.md': '# Notes\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.md']);
    xdotool('windowmove', desktop.main, '400', '300');
    await waitFor(() => centre(desktop.main).x === 400 + 450, { what: 'the main window moved' });

    await desktop.key('ctrl+o');
    const chooser = await desktop.dialog('^Open');
    await sleep(300);
    assertOver(chooser, desktop.main, 'the open dialog');
    await desktop.answer(chooser, 'Escape');

    await typeInEditor(app, 'more');
    await waitFor(async () => (await tabs(app))[0].endsWith('*'), { what: 'unsaved' });
    await desktop.key('ctrl+w');
    const question = await desktop.dialog();
    assertOver(question, desktop.main, 'the unsaved question');
    await desktop.answer(question, 'Escape');
    assert.deepEqual(await tabs(app), ['>notes.md*']);
  },
);
