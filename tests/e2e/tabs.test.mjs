// The tab strip on the real editor with more tabs than fit: keys, clicks,
// the wheel, a middle click and drags through the X server. Where a tab is
// is read from the page's layout; the new-file button is proven in sight by
// clicking it where it is drawn. Screenshots go to tests/artifacts/tabs/.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  clickElement,
  pointAtElement,
  sleep,
  story,
  tabs,
  typeInEditor,
  waitFor,
  waitTabs,
  xdotool,
} from './support/app.mjs';
import { storeFile } from './support/recovery.mjs';

const shots = path.join(artifacts, 'tabs');
const NAMES = Array.from({ length: 14 }, (_, i) => `a-rather-long-file-name-${String(i + 1).padStart(2, '0')}.txt`);
const FILES = Object.fromEntries(NAMES.map((n) => [n, `${n}\n`]));
const names = (list) => list.map((t) => t.replace(/^>/, '').replace(/\*$/, ''));

/** Where the strip and each tab stand (page pixels), and how far the strip is scrolled. */
function layout(app) {
  return app.exec(`const strip = document.querySelector('.ne-tabs');
    const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right }; };
    return { strip: box(strip), scroll: strip.scrollLeft,
      add: box(strip.querySelector('.ne-tab-new')),
      tabs: [...strip.querySelectorAll('.ne-tab')].map((t) => ({ ...box(t), active: t.dataset.active === 'true' })) };`);
}

/** Whether the active tab is wholly in sight: inside the strip and clear of the new-file button. */
async function activeInSight(app) {
  const l = await layout(app);
  const tab = l.tabs.find((t) => t.active);
  return tab.left >= l.strip.left - 0.5 && tab.right <= l.add.left + 0.5;
}

/** A page point of the given selector's element as X coordinates in the main window. */
async function windowPoint(app, desktop, selector, along = 0.5) {
  const at = await app.exec(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
    return { x: r.left + r.width * arguments[1], y: r.top + r.height / 2, inner: window.innerHeight };`,
    selector,
    along,
  );
  const height = Number(/HEIGHT=(\d+)/.exec(xdotool('getwindowgeometry', '--shell', desktop.main))[1]);
  return { x: Math.round(at.x), y: Math.round(height - at.inner + at.y) };
}

/** Presses the left button on one tab's label and lets it go over a point of another's, moving in steps. */
async function dragTab(app, desktop, from, to, along) {
  const start = await windowPoint(app, desktop, `.ne-tab:nth-child(${from}) .ne-tab-label`);
  const end = await windowPoint(app, desktop, `.ne-tab:nth-child(${to})`, along);
  desktop.focusMain();
  xdotool('mousemove', '--window', desktop.main, String(start.x), String(start.y));
  await sleep(100);
  xdotool('mousedown', '1');
  const steps = 8;
  for (let i = 1; i <= steps; i += 1) {
    const x = Math.round(start.x + ((end.x - start.x) * i) / steps);
    xdotool('mousemove', '--window', desktop.main, String(x), String(start.y));
    await sleep(40);
  }
  await sleep(150);
  if (along !== undefined) execFileSync('import', ['-silent', '-window', 'root', path.join(shots, 'dragging.png')]);
  xdotool('mouseup', '1');
  await sleep(300);
}

story(
  'with many tabs: Ctrl+Tab keeps the active tab in sight, the + stays clickable, the wheel scrolls, a middle click closes, a drag reorders',
  { name: 'tolvane-tabs', files: FILES },
  async ({ app, desktop, sandbox }) => {
    await mkdir(shots, { recursive: true });
    await waitTabs(app, [...NAMES.slice(0, -1), `>${NAMES.at(-1)}`]);
    const first = await layout(app);
    assert.ok(
      first.tabs.at(-1).right - first.tabs[0].left > first.strip.right - first.strip.left,
      'more tabs than fit',
    );

    // Ctrl+Tab wraps from the last tab to the first, which is scrolled far out of sight.
    assert.ok(await activeInSight(app), 'the last opened tab in sight');
    for (const step of [0, 1, 2]) {
      await desktop.key('ctrl+Tab');
      await waitFor(async () => (await tabs(app))[step].startsWith('>'), { what: `tab ${step + 1} active` });
      await waitFor(() => activeInSight(app), { what: `tab ${step + 1} in sight after Ctrl+Tab` });
    }
    await desktop.key('ctrl+shift+Tab', 'ctrl+shift+Tab', 'ctrl+shift+Tab');
    await waitFor(async () => (await tabs(app)).at(-1).startsWith('>'), { what: 'the last tab active again' });
    await waitFor(() => activeInSight(app), { what: 'the last tab in sight after Ctrl+Shift+Tab' });
    for (const theme of ['ink', 'night']) {
      await app.invoke('event.emit', { event: 'ne:menu', payload: `theme.set:${theme}` });
      await sleep(400);
      execFileSync('import', ['-silent', '-window', 'root', path.join(shots, `many-tabs-${theme}.png`)]);
    }

    // The wheel over the strip scrolls it both ways.
    await pointAtElement(app, desktop, '.ne-tab[data-active="true"] .ne-tab-label');
    const before = (await layout(app)).scroll;
    for (let i = 0; i < 4; i += 1) xdotool('click', '4');
    await waitFor(async () => (await layout(app)).scroll < before, { what: 'the strip scrolled left by the wheel' });
    const left = (await layout(app)).scroll;
    for (let i = 0; i < 2; i += 1) xdotool('click', '5');
    await waitFor(async () => (await layout(app)).scroll > left, { what: 'the strip scrolled right by the wheel' });

    // The new-file button, clicked where it is drawn, makes a new tab.
    const count = (await tabs(app)).length;
    const add = await layout(app);
    assert.ok(add.add.right <= add.strip.right + 0.5 && add.add.left >= add.strip.left, 'the + inside the strip');
    await clickElement(app, desktop, '.ne-tab-new');
    await waitFor(async () => (await tabs(app)).length === count + 1, { what: 'a new tab from the +' });
    assert.ok(await activeInSight(app), 'the new tab in sight');

    // A middle click closes a clean tab; on an unsaved one it asks first, and Cancel keeps it.
    await pointAtElement(app, desktop, '.ne-tab[data-active="true"] .ne-tab-label');
    await typeInEditor(app, 'unsaved words');
    await waitFor(async () => (await tabs(app)).at(-1).endsWith('*'), { what: 'the new tab unsaved' });
    await pointAtElement(app, desktop, '.ne-tab[data-active="true"] .ne-tab-label');
    xdotool('click', '2');
    const question = await desktop.dialog();
    // The question sits on the main window, centred on it.
    const transient = execFileSync('xprop', ['-id', question, 'WM_TRANSIENT_FOR']).toString();
    assert.equal(
      Number(/window id # (0x[0-9a-f]+)/.exec(transient)?.[1]),
      Number(desktop.main),
      'transient for the main window',
    );
    const [box, main] = [question, desktop.main].map((id) => {
      const geo = xdotool('getwindowgeometry', '--shell', id);
      const [x, y, w, h] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((k) => Number(new RegExp(`${k}=(\\d+)`).exec(geo)[1]));
      return { cx: x + w / 2, cy: y + h / 2 };
    });
    assert.ok(
      Math.abs(box.cx - main.cx) <= 2 && Math.abs(box.cy - main.cy) <= 2,
      `centred: ${JSON.stringify({ box, main })}`,
    );
    await desktop.answer(question, 'Escape');
    assert.equal((await tabs(app)).length, count + 1, 'the unsaved tab kept after Cancel');
    await desktop.key('alt+2');
    await waitFor(async () => (await tabs(app))[1].startsWith('>') && (await activeInSight(app)), {
      what: 'tab 2 in sight',
    });
    await pointAtElement(app, desktop, '.ne-tab:nth-child(2) .ne-tab-label');
    xdotool('click', '2');
    await waitFor(async () => (await tabs(app)).length === count, { what: 'the middle-clicked tab to close' });
    assert.ok(!names(await tabs(app)).includes(NAMES[1]), 'the second tab is the one closed');
    assert.deepEqual(desktop.dialogs(), [], 'nothing asked for a clean tab');

    // Dragged right past two tabs, the first tab lands third; the session keeps that order.
    const order = names(await tabs(app));
    await dragTab(app, desktop, 1, 3, 0.8);
    const moved = [order[1], order[2], order[0], ...order.slice(3)];
    await waitFor(async () => JSON.stringify(names(await tabs(app))) === JSON.stringify(moved), {
      what: 'the first tab moved to third place',
    });
    // Dragged back left onto the first tab's left half, it is first again.
    await dragTab(app, desktop, 3, 1, 0.2);
    await waitFor(async () => JSON.stringify(names(await tabs(app))) === JSON.stringify(order), {
      what: 'the tab back at the front',
    });
    await dragTab(app, desktop, 2, 4, 0.7);
    const last = [order[0], order[2], order[3], order[1], ...order.slice(4)];
    await waitFor(async () => JSON.stringify(names(await tabs(app))) === JSON.stringify(last), {
      what: 'the second tab moved to fourth place',
    });
    // The release that ends a drag selects nothing else, and a plain click still selects.
    await clickElement(app, desktop, '.ne-tab:nth-child(1) .ne-tab-label');
    await waitFor(async () => (await tabs(app))[0].startsWith('>'), { what: 'a click selects the first tab' });
    const saved = last.filter((n) => NAMES.includes(n)).map((n) => path.join(sandbox.files, n));
    await waitFor(
      async () =>
        JSON.stringify((await storeFile(sandbox)).session?.files?.map((f) => f.path)) === JSON.stringify(saved),
      { what: 'the session in the new order' },
    );
  },
);
