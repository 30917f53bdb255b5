// Spelling on the real editor: words typed through the X server into a
// Markdown paragraph and into a code fence. WebKit's checker (with the
// system's Hunspell dictionary) draws its red marker under the misspelled
// word of the paragraph and under none in the fence, read from the screen;
// its context menu over the misspelled word carries suggestions (a taller
// menu than over a correct word). The spelling toggle takes the check away.
// Screenshots go to tests/artifacts/spelling/ for a look by eye.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { artifacts, sleep, story, waitFor, waitTabs, windowsNamed, xdotool } from './support/app.mjs';

const shots = path.join(artifacts, 'spelling');
const NOTES = '# Notes\n\nThe first line.\n\n```\nlet x = 1;\n```\n\nLast line.\n';

/** Where a word typed into the shown editor stands, in screen pixels. */
async function wordBox(app, desktop, word, nth = 0) {
  const box = await app.exec(
    `const content = document.querySelector('.cm-editor:not([hidden]) .cm-content');
    const walker = document.createTreeWalker(content, NodeFilter.SHOW_TEXT);
    let seen = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(arguments[0]);
      if (at < 0) continue;
      if (seen++ < arguments[1]) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + arguments[0].length);
      const r = range.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, inner: window.innerHeight };
    }
    return null;`,
    word,
    nth,
  );
  assert.ok(box, `${word} is on the page`);
  const geo = xdotool('getwindowgeometry', '--shell', desktop.main);
  const x = Number(/X=(\d+)/.exec(geo)[1]);
  const y = Number(/Y=(\d+)/.exec(geo)[1]);
  const height = Number(/HEIGHT=(\d+)/.exec(geo)[1]);
  // The web view fills the window below the menu bar.
  const top = y + height - box.inner;
  return {
    left: Math.round(x + box.left),
    right: Math.round(x + box.right),
    top: Math.round(top + box.top),
    bottom: Math.round(top + box.bottom),
  };
}

/** Red pixels of the screen in the band just under a word (the spelling marker's place). */
function redUnder(box) {
  const width = box.right - box.left;
  const band = `${width}x6+${box.left}+${box.bottom - 3}`;
  const text = String(execFileSync('import', ['-silent', '-window', 'root', '-crop', band, '-depth', '8', 'txt:-']));
  let red = 0;
  for (const m of text.matchAll(/\((\d+),(\d+),(\d+)/g)) {
    const [r, g, b] = [Number(m[1]), Number(m[2]), Number(m[3])];
    if (r > 170 && g < 110 && b < 110) red += 1;
  }
  return red;
}

function shot(name) {
  execFileSync('import', ['-silent', '-window', 'root', path.join(shots, `${name}.png`)]);
}

/** Windows mapped on the X screen (menus included, which have no name). */
function mapped() {
  const out = String(execFileSync('xwininfo', ['-root', '-children']));
  return new Set([...out.matchAll(/^\s+(0x[0-9a-f]+) /gm)].map((m) => m[1]));
}

/** New windows that are on screen and override-redirect (menus), with their heights. */
function newMenus(before) {
  const found = [];
  for (const w of mapped()) {
    if (before.has(w)) continue;
    const info = String(execFileSync('xwininfo', ['-id', w]));
    if (/Map State: IsViewable/.test(info) && /Override Redirect State: yes/.test(info)) {
      found.push({ id: w, height: Number(/Height: (\d+)/.exec(info)[1]) });
    }
  }
  return found;
}

/** The height of the context menu the right button opens over a word; Escape closes it again. */
async function menuHeight(desktop, box) {
  const before = mapped();
  desktop.focusMain();
  xdotool('mousemove', String(Math.round((box.left + box.right) / 2)), String(Math.round((box.top + box.bottom) / 2)));
  await sleep(100);
  xdotool('click', '3');
  // The menu is mapped small and grows to its items: the tallest new one, once it has items.
  await waitFor(() => newMenus(before).some((m) => m.height > 50), { what: 'the context menu' });
  await sleep(400);
  const height = Math.max(...newMenus(before).map((m) => m.height));
  return { before, height };
}

/** Closes the open menu with Escape, as the user does. */
async function closeMenu(menu) {
  xdotool('key', 'Escape');
  await waitFor(() => newMenus(menu.before).every((m) => m.height <= 50), { what: 'the menu to close' });
}

story(
  'a misspelled word in a Markdown paragraph is marked, one in a code fence is not, and the toggle takes the marks away',
  { name: 'tolvane-spelling', files: { 'tool.py': 'value = 1\n', 'notes.md': NOTES } },
  async ({ app, desktop }) => {
    await mkdir(shots, { recursive: true });
    await waitTabs(app, ['tool.py', '>notes.md']);
    // Source, so that the fence's text is on screen as typed.
    await desktop.key('ctrl+1');
    await sleep(300);

    // Typed at the end of "The first line." and of the fence's line.
    await desktop.key('ctrl+Home', 'Down', 'Down', 'End');
    xdotool('type', '--delay', '40', ' Wrongg speling here.');
    await desktop.key('Down', 'Down', 'Down', 'End');
    xdotool('type', '--delay', '40', ' speling ');
    await desktop.key('Down', 'Down', 'Down', 'End');
    xdotool('type', '--delay', '40', ' Closing words.');
    await waitFor(
      () =>
        app
          .exec(
            `return window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden]) .cm-content')).state.doc.toString()`,
          )
          .then((t) => t.includes('Closing words.')),
      { what: 'the typed text' },
    );
    await sleep(800);

    const prose = await wordBox(app, desktop, 'speling', 0);
    const fenced = await wordBox(app, desktop, 'speling', 1);
    const correct = await wordBox(app, desktop, 'here', 0);
    const other = await wordBox(app, desktop, 'Wrongg', 0);
    await waitFor(() => redUnder(prose) > 3 && redUnder(other) > 3, {
      what: 'the spelling markers under the paragraph words',
    });
    assert.equal(redUnder(fenced), 0, 'no marker in the code fence');
    assert.equal(redUnder(correct), 0, 'no marker under a correct word');
    for (const theme of ['night', 'ink']) {
      await app.invoke('event.emit', { event: 'ne:menu', payload: 'theme.set:' + theme });
      await sleep(400);
      shot(`typed-${theme}`);
    }
    await waitFor(() => redUnder(prose) > 3, { what: 'the marker still there in the light theme' });

    // The context menu over the misspelled word has its suggestions on top
    // of what the menu over a correct word has.
    const plain = await menuHeight(desktop, correct);
    await desktop.key('Escape');
    await waitFor(
      () => !mapped().has(plain.id) || !/IsViewable/.test(String(execFileSync('xwininfo', ['-id', plain.id]))),
      {
        what: 'the menu to close',
      },
    ).catch(() => {});
    const suggesting = await menuHeight(desktop, prose);
    shot('context-menu');
    xdotool('key', 'Escape');
    assert.ok(
      suggesting.height > plain.height,
      `the menu over the misspelled word (${suggesting.height}px) is taller than over a correct one (${plain.height}px)`,
    );

    // A code document is not checked, not even its comments.
    await desktop.key('alt+1', 'ctrl+End');
    xdotool('type', '--delay', '40', '# speling in a coment ');
    await waitFor(async () => (await wordBox(app, desktop, 'coment', 0).catch(() => null)) !== null, {
      what: 'the comment typed',
    });
    await sleep(800);
    assert.equal(redUnder(await wordBox(app, desktop, 'speling', 0)), 0, 'no marker in a Python comment');
    assert.equal(redUnder(await wordBox(app, desktop, 'coment', 0)), 0, 'no marker in a Python comment');
    await desktop.key('alt+2');
    await waitTabs(app, ['tool.py*', '>notes.md*']);

    // Off through the View menu's command: the marker goes.
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'view.spelling' });
    await waitFor(() => redUnder(prose) === 0 && redUnder(other) === 0, {
      what: 'the markers to go with the check turned off',
    });
    shot('spelling-off');
  },
);

/** Opens the context menu over a word and picks the item `up` places above its end with the keyboard. */
async function pickFromBottom(desktop, box, up) {
  const menu = await menuHeight(desktop, box);
  for (let i = 0; i < up; i += 1) {
    xdotool('key', 'Up');
    await sleep(60);
  }
  shot(`menu-up-${up}`);
  xdotool('key', 'Return');
  await sleep(300);
  return menu;
}

story(
  'words misspelled in the file are marked when it opens; Ignore Spelling and Learn Spelling take a mark away; the menu has no Inspect Element',
  {
    name: 'tolvane-spelling-open',
    files: { 'old.md': '# Old notes\n\nThiss paragraf was writen long ago.\n\nA secnd one.\n' },
  },
  async ({ app, desktop, sandbox }) => {
    await mkdir(shots, { recursive: true });
    await waitTabs(app, ['>old.md']);
    await desktop.key('ctrl+1');
    await sleep(300);
    const word = (w) => wordBox(app, desktop, w, 0);
    for (const w of ['Thiss', 'paragraf', 'writen', 'secnd'])
      await waitFor(async () => redUnder(await word(w)) > 3, { what: `the marker under ${w}, not edited` });
    assert.equal(redUnder(await word('notes')), 0, 'no marker under a correct word');
    shot('opened');

    // From the bottom of the menu, the items the keyboard reaches: the
    // Unicode submenu, Insert Emoji, Select All, Delete, Paste, Copy, Cut,
    // Learn Spelling, Ignore Spelling (greyed items are passed over).
    await pickFromBottom(desktop, await word('paragraf'), 9);
    await waitFor(async () => redUnder(await word('paragraf')) === 0, { what: 'paragraf ignored' });
    assert.ok(redUnder(await word('writen')) > 3, 'another word still marked');
    await pickFromBottom(desktop, await word('secnd'), 8);
    await waitFor(async () => redUnder(await word('secnd')) === 0, { what: 'secnd learnt' });
    assert.ok(redUnder(await word('writen')) > 3, 'another word still marked');
    const learnt = String(execFileSync('grep', ['-rlx', 'secnd', sandbox.env.XDG_CONFIG_HOME]).toString());
    assert.match(learnt, /enchant/, 'the learnt word kept in the personal dictionary');

    // The last item of the menu is no inspector: nothing named so opens.
    await pickFromBottom(desktop, await word('writen'), 1);
    await sleep(800);
    xdotool('key', 'Escape');
    assert.deepEqual(windowsNamed('Inspector'), [], 'no web inspector');
  },
);
