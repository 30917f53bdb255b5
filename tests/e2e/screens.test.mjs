// The window chrome in the real editor, as the X server shows it: the recents
// screen, a Markdown and a code document, in both themes, wide (900x640) and
// narrow (600x800). Every scene is written to tests/artifacts/screens/ for a
// look by eye; the assertions hold the layout facts that matter: the narrow
// layout flips between 640 and 641 px of page width, and the whole window,
// its edges included, paints the theme's background and never white, also
// right after a theme switch.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  launch,
  makeSandbox,
  sleep,
  waitFor,
  attachDesktop,
  waitTabs,
  windowsNamed,
  xdotool,
} from './support/app.mjs';

const screens = path.join(artifacts, 'screens');
const backgrounds = { night: '#15171c', ink: '#f5efe4' };
const other = { night: 'ink', ink: 'night' };

const markdown = `# Field notes

Tolvane keeps **plain text** plain. A paragraph long enough to wrap at the narrow width, so that wrapping and the side padding show on the screenshot.

## A list

- one item with \`inline code\`
- a [link](https://example.invalid/)
- [ ] a task

> A quoted line.

\`\`\`js
const answer = 42;
\`\`\`

| a | b |
|---|---|
| 1 | 2 |
`;

const code = `#!/usr/bin/env python3
"""A small server, for the screenshot."""
import http.server


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"hello\\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


if __name__ == "__main__":
    http.server.HTTPServer(("127.0.0.1", 8000), Handler).serve_forever()
`;

// ---- the X screen ----

function geometry(id) {
  const out = xdotool('getwindowgeometry', '--shell', id);
  const n = (k) => Number(out.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))[1]);
  return { x: n('X'), y: n('Y'), width: n('WIDTH'), height: n('HEIGHT') };
}

/** The window's pixels as the X server has them: {width, height, at(x, y) -> "#rrggbb"}. */
function grab(id, file) {
  const g = geometry(id);
  const crop = ['-silent', '-window', 'root', '-crop', `${g.width}x${g.height}+${g.x}+${g.y}`, '+repage'];
  let raw;
  if (file) {
    execFileSync('import', [...crop, file]);
    raw = execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  } else {
    raw = execFileSync('import', [...crop, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  }
  assert.equal(raw.length, g.width * g.height * 3, 'the capture covers the window');
  const hex = (v) => v.toString(16).padStart(2, '0');
  return {
    width: g.width,
    height: g.height,
    at(x, y) {
      const i = (y * g.width + x) * 3;
      return `#${hex(raw[i])}${hex(raw[i + 1])}${hex(raw[i + 2])}`;
    },
  };
}

const whitish = (c) => [1, 3, 5].every((i) => parseInt(c.slice(i, i + 2), 16) >= 0xf8);

/** Pixels of the window's outermost rows and columns that are (nearly) white. */
function whiteEdges(shot) {
  const found = [];
  for (let x = 0; x < shot.width; x++) {
    for (const y of [0, shot.height - 1]) if (whitish(shot.at(x, y))) found.push(`${x},${y}`);
  }
  for (let y = 0; y < shot.height; y++) {
    for (const x of [0, shot.width - 1]) if (whitish(shot.at(x, y))) found.push(`${x},${y}`);
  }
  return found;
}

// ---- the page ----

const pageSize = (app) => app.exec('return [window.innerWidth, window.innerHeight]');

/** Where the page sits inside the X window (below the menu bar). */
async function pageOffset(app, shotHeight) {
  const [, h] = await pageSize(app);
  return shotHeight - h;
}

/** Boxes of the chrome's parts, in page pixels. */
const boxes = (app) =>
  app.exec(`
    const box = (sel) => {
      const el = document.querySelector(sel);
      if (!el || el.offsetParent === null && getComputedStyle(el).position !== 'fixed') return null;
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, right: r.right, bottom: r.bottom };
    };
    return {
      topbar: box('.ne-topbar'), statusbar: box('.ne-statusbar'), body: box('.ne-body'),
      editor: box('.ne-editor-area .cm-editor:not([hidden])'),
    };`);

/**
 * What the bars show: the top bar's visible parts by class, and every bar's
 * visible children that stick out of it (clipped).
 */
const bars = (app) =>
  app.exec(`
    const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
    const topbar = document.querySelector('.ne-topbar');
    const parts = [...topbar.querySelectorAll('.ne-back, .ne-tabs, .ne-topbar-mobile > *, .ne-topbar-end > *')]
      .filter(shown).map((el) => [...el.classList].find((c) => c !== 'ne-icon-btn' && c !== 'ne-status'));
    const clipped = [];
    for (const bar of document.querySelectorAll('.ne-topbar, .ne-statusbar')) {
      if (!shown(bar)) continue;
      const outer = bar.getBoundingClientRect();
      for (const el of bar.querySelectorAll('button, .ne-status, .ne-mode')) {
        if (!shown(el)) continue;
        const r = el.getBoundingClientRect();
        if (r.left < outer.left - 0.5 || r.right > outer.right + 0.5 || r.top < outer.top - 0.5 || r.bottom > outer.bottom + 0.5)
          clipped.push(el.className + ': ' + (el.textContent || el.getAttribute('aria-label')));
      }
      if (bar.scrollWidth > bar.clientWidth) clipped.push(bar.className + ' overflows');
    }
    return { parts, clipped };`);

const shellState = (app) =>
  app.exec(`const s = document.querySelector('.ne-shell');
    return { layout: s.dataset.layout, mobile: s.classList.contains('ne-mobile'), view: s.dataset.view,
      hasRecents: s.classList.contains('ne-has-recents'), theme: document.documentElement.dataset.theme };`);

async function resize(app, id, width, height) {
  xdotool('windowsize', id, String(width), String(height));
  // Before the page has caught up, whatever shows at the new edges is the window's own background.
  const early = grab(id);
  assert.deepEqual(
    whiteEdges(early).slice(0, 5),
    [],
    `no white at the edges right after resizing to ${width}x${height}`,
  );
  await waitFor(
    async () => {
      const [w] = await pageSize(app);
      return w === width;
    },
    { what: `page width ${width}` },
  );
  await settle(app);
}

/** Two animation frames and a short pause: the X server has the new picture. */
async function settle(app) {
  await app.driver.executeAsyncScript(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));',
  );
  await sleep(250);
}

// Clicks through the page, so that no pointer is left hovering over a control in the pictures.
const click = (app, selector) => app.exec('document.querySelector(arguments[0]).click()', selector);

const clickRecent = (app, name) =>
  app.exec(`[...document.querySelectorAll('.ne-recent')].find((b) => b.textContent === arguments[0]).click()`, name);

const clickTab = (app, name) =>
  app.exec(`[...document.querySelectorAll('.ne-tab-label')].find((b) => b.textContent === arguments[0]).click()`, name);

// ---- one launch per theme ----

for (const theme of ['night', 'ink']) {
  describe(`the ${theme} theme`, () => {
    let app;
    let id;
    let sandbox;
    let startColours;
    const file = (name) => path.join(sandbox.files, name);
    const shotFile = (scene) => path.join(screens, `${theme}-${scene}.png`);
    const bg = backgrounds[theme];
    const wide = ['ne-tabs', 'ne-theme', 'ne-palette', 'ne-overflow'];

    /**
     * Captures the window as the named scene; checks its edges, the menu bar
     * and the given points (page pixels) for the theme's background, and the
     * bars for the expected visible parts and nothing sticking out.
     */
    async function scene(name, { points = [], parts }) {
      const shot = grab(id, shotFile(name));
      assert.deepEqual(whiteEdges(shot).slice(0, 5), [], `${name}: no white at the window's edges`);
      const top = await pageOffset(app, shot.height);
      // The menu bar's free end, right of its items.
      assert.equal(shot.at(shot.width - 4, Math.floor(top / 2)), bg, `${name}: menu bar background`);
      for (const [x, y, what] of points) {
        assert.equal(shot.at(Math.round(x), Math.round(y) + top), bg, `${name}: ${what} at ${x},${y}`);
      }
      const b = await bars(app);
      assert.deepEqual(b.parts, parts, `${name}: top bar parts`);
      assert.deepEqual(b.clipped, [], `${name}: nothing clipped in the bars`);
    }

    /** Empty corners of the editor area: right of the text, below the last line. */
    const editorCorners = (b) => [
      [b.editor.right - 14, b.editor.bottom - 8, 'editor bottom right'],
      [b.editor.x + b.editor.w / 2, b.editor.bottom - 8, 'editor bottom middle'],
    ];

    before(async () => {
      await mkdir(screens, { recursive: true });
      sandbox = await makeSandbox(`tolvane-screens-${theme}`);
      await mkdir(path.join(sandbox.files, 'projects/long-names'), { recursive: true });
      await writeFile(file('notes.md'), markdown);
      await writeFile(file('server.py'), code);
      await writeFile(file('todo.txt'), 'milk\n');
      const long = path.join(sandbox.files, 'projects/long-names/a-rather-long-file-name-for-the-recent-files-list.md');
      await writeFile(long, '# long\n');
      await mkdir(path.dirname(sandbox.prefsFile), { recursive: true });
      await writeFile(
        sandbox.prefsFile,
        JSON.stringify({
          prefs: { theme, recentFiles: [file('notes.md'), file('server.py'), file('todo.txt'), long] },
        }),
      );
      app = await launch({ sandbox, waitReady: false });
      // Watch the window from its first appearance until the page is up and
      // painted: the colours seen at its edges, and any white.
      startColours = { probes: new Set(), white: [], grabs: 0 };
      const end = Date.now() + 20000;
      for (;;) {
        const ids = windowsNamed('^Tolvane$');
        let last = null;
        if (ids.length === 1) {
          const shot = grab(ids[0]);
          startColours.grabs++;
          startColours.white.push(...whiteEdges(shot).slice(0, 3));
          last = shot.at(3, shot.height - 3);
          startColours.probes.add(last);
          startColours.probes.add(shot.at(shot.width - 4, 4));
        }
        const ready = await app.exec('return document.documentElement.dataset.ready === "true"');
        if (ready && last === bg) break;
        if (Date.now() > end) throw new Error(`start-up not done: ready ${ready}, last colour ${last}`);
        await sleep(20);
      }
      id = (await attachDesktop(app)).main;
    });

    after(async () => {
      await app?.close();
      await sandbox?.remove();
    });

    test('from the first paint to the recents screen, only the dark first colour and the theme show', () => {
      assert.deepEqual(startColours.white, []);
      const allowed = new Set([backgrounds.night, bg]);
      assert.deepEqual(
        [...startColours.probes].filter((c) => !allowed.has(c)),
        [],
        `colours at the window's edges over ${startColours.grabs} captures`,
      );
    });

    test('recents screen, 900x640', async () => {
      assert.deepEqual(await app.invoke('window.innerSize'), { width: 900, height: 640 });
      await settle(app);
      const state = await shellState(app);
      assert.deepEqual(state, { layout: 'desktop', mobile: false, view: 'empty', hasRecents: false, theme });
      const b = await boxes(app);
      assert.equal(b.statusbar, null, 'no status bar on the recents screen');
      assert.equal(b.body.bottom, (await pageSize(app))[1], 'the body reaches the bottom');
      await scene('recents-900x640', {
        parts: wide,
        points: [
          [4, b.body.y + 4, 'body top left'],
          [b.body.right - 5, b.body.y + 4, 'body top right'],
          [4, b.body.bottom - 4, 'body bottom left'],
          [b.body.right - 5, b.body.bottom - 4, 'body bottom right'],
          [0, b.body.y + b.body.h / 2, 'left edge'],
          [b.body.right - 1, b.body.y + b.body.h / 2, 'right edge'],
        ],
      });
    });

    test('the narrow layout starts at 640 px of page width, and the recents screen follows it', async () => {
      for (const [width, mobile] of [
        [641, false],
        [640, true],
        [641, false],
        [640, true],
      ]) {
        await resize(app, id, width, 640);
        const state = await shellState(app);
        assert.equal(state.mobile, mobile, `ne-mobile at ${width}`);
        assert.equal(state.layout, mobile ? 'mobile' : 'desktop', `data-layout at ${width}`);
        // Rebuilt in the other variant: with recent files the narrow one is a history list.
        assert.equal(state.hasRecents, mobile, `ne-has-recents at ${width}`);
        const heading = await app.exec('return document.querySelector(".ne-empty-heading")?.textContent ?? null');
        assert.equal(heading, mobile ? 'Recent files' : null);
      }
    });

    test('recents screen, 600x800', async () => {
      await resize(app, id, 600, 800);
      assert.deepEqual(await pageSize(app), [600, 800 - (await pageOffset(app, 800))]);
      const b = await boxes(app);
      await scene('recents-600x800', {
        parts: ['ne-name', 'ne-newfile', 'ne-overflow'],
        points: [
          [4, b.body.bottom - 4, 'body bottom left'],
          [b.body.right - 5, b.body.bottom - 4, 'body bottom right'],
          [b.body.right - 1, b.body.y + b.body.h / 2, 'right edge'],
        ],
      });
      // The list is whole, inside the page's margins.
      const list = await app.exec(`const r = document.querySelector('.ne-empty-recents').getBoundingClientRect();
        return { x: r.x, right: r.right }`);
      assert.ok(list.x >= 8 && list.right <= 592, `list inside the page: ${JSON.stringify(list)}`);
      // The title is centred on the bar.
      const title = await app.exec(`const r = document.querySelector('.ne-topbar .ne-name').getBoundingClientRect();
        return (r.left + r.right) / 2`);
      assert.ok(Math.abs(title - 300) <= 1, `title centred: ${title}`);
    });

    test('Markdown and code documents, 600x800', async () => {
      await clickRecent(app, 'notes.md');
      await waitTabs(app, ['>notes.md']);
      await app.exec('document.activeElement?.blur()');
      await settle(app);
      let b = await boxes(app);
      assert.ok(b.editor, 'the editor is shown');
      assert.deepEqual([b.editor.x, b.editor.right], [0, 600], 'the editor spans the page');
      assert.equal(b.editor.y, b.topbar.bottom);
      assert.equal(b.editor.bottom, b.statusbar.y);
      await scene('markdown-600x800', {
        parts: ['ne-back', 'ne-name', 'ne-mode', 'ne-newfile', 'ne-overflow'],
        points: editorCorners(b),
      });

      // Back to the recents list and into the code file, as on a phone.
      await click(app, '.ne-back');
      await waitFor(async () => (await shellState(app)).view === 'empty', { what: 'the recents screen' });
      await clickRecent(app, 'server.py');
      await waitTabs(app, ['notes.md', '>server.py']);
      await app.exec('document.activeElement?.blur()');
      await settle(app);
      b = await boxes(app);
      await scene('code-600x800', {
        parts: ['ne-back', 'ne-name', 'ne-newfile', 'ne-overflow'],
        points: editorCorners(b),
      });
    });

    test('Markdown and code documents, 900x640', async () => {
      await resize(app, id, 900, 640);
      assert.equal((await shellState(app)).layout, 'desktop');
      let b = await boxes(app);
      assert.deepEqual([b.editor.x, b.editor.right], [0, 900], 'the editor spans the page');
      await scene('code-900x640', { parts: wide, points: editorCorners(b) });
      await clickTab(app, 'notes.md');
      await waitTabs(app, ['>notes.md', 'server.py']);
      await app.exec('document.activeElement?.blur()');
      await settle(app);
      b = await boxes(app);
      await scene('markdown-900x640', { parts: wide, points: editorCorners(b) });
    });

    test('a theme switch repaints the whole window, without white in between', async () => {
      const next = other[theme];
      const b = await boxes(app);
      const [x, y] = editorCorners(b)[0].map(Math.round);
      const top = await pageOffset(app, geometry(id).height);
      // Watch the window's edges and an empty part of the editor while the switch happens.
      const white = [];
      let grabs = 0;
      await app.invoke('event.emit', { event: 'ne:menu', payload: 'view.theme' });
      const end = Date.now() + 1500;
      // At least a few captures, however slowly a loaded machine grabs.
      while (Date.now() < end || grabs < 3) {
        const shot = grab(id);
        grabs++;
        white.push(...whiteEdges(shot).slice(0, 3));
        for (const c of [shot.at(x, y + top), shot.at(shot.width - 4, 4)]) {
          assert.ok(
            c === backgrounds[theme] || c === backgrounds[next],
            `only the two backgrounds during the switch, saw ${c}`,
          );
        }
      }
      assert.ok(grabs >= 3, `${grabs} captures during the switch`);
      assert.deepEqual(white, [], 'no white at the edges during the switch');
      assert.equal((await shellState(app)).theme, next);
      const shot = grab(id, shotFile(`switched-to-${next}-900x640`));
      assert.equal(shot.at(shot.width - 4, 4), backgrounds[next], 'menu bar after the switch');
      assert.equal(shot.at(x, y + top), backgrounds[next], 'editor after the switch');
      assert.deepEqual(whiteEdges(shot).slice(0, 5), []);
    });
  });
}
