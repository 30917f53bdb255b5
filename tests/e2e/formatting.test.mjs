// Markdown formatting in the real editor, from the keyboard through the X
// server: the keys win over the editor's own, one undo takes an edit back,
// other languages only get a toast, and the reading view gives way to Live.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { By } from 'selenium-webdriver';
import { sleep, waitFor, editorText, toasts, waitTabs, waitToast, xdotool, startApp, stopApp } from './support/app.mjs';

async function withApp(files, body) {
  const args = Object.keys(files).filter((name) => !name.endsWith('.png'));
  const ctx = await startApp({ name: 'tolvane-format', files, args });
  try {
    await body(ctx);
  } finally {
    await stopApp(ctx);
  }
}

/** A small solid PNG picture. */
function png(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x80)]);
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', pixels),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const waitText = (app, text) => waitFor(async () => (await editorText(app)) === text, { what: JSON.stringify(text) });
const shellMode = (app) => app.exec(`return document.querySelector('.ne-shell').dataset.mode`);
/** Selects the first word of the first line with real keys. */
const selectFirstWord = (desktop) => desktop.key('ctrl+Home', 'ctrl+shift+Right');

test('Live in the real editor hides the markup away from the cursor line, shows it on it, and shows the picture beside the file', async () => {
  await withApp(
    { 'notes.md': '# Title\n\nSome **bold** text\n\n![pic](logo.png)\n', 'logo.png': png(40, 20) },
    async ({ app, desktop }) => {
      await waitTabs(app, ['>notes.md']);
      const shownLines = () =>
        app.exec(
          `return [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')].slice(0, 4).map((l) => l.textContent)`,
        );
      await desktop.key('ctrl+End');
      await waitFor(async () => (await shownLines()).join('|') === 'Title||Some bold text|', { what: 'markup hidden' });
      assert.equal(
        await app.exec(`return getComputedStyle(document.querySelector('.ne-md-strong')).fontWeight`),
        '600',
      );
      // The picture next to the file comes through the host's image route.
      await waitFor(
        () =>
          app.exec(`const img = document.querySelector('.ne-md-image img');
      return !!img && img.complete && img.naturalWidth === 40 && document.querySelector('.ne-md-image-chip').hidden`),
        { what: 'the picture loaded' },
      );
      await desktop.key('ctrl+Home');
      await waitFor(async () => (await shownLines()).join('|') === '# Title||Some bold text|', {
        what: 'the heading marker back',
      });
      // Source shows everything as written.
      await desktop.key('ctrl+1');
      await waitFor(async () => (await shownLines()).join('|') === '# Title||Some **bold** text|', { what: 'source' });
    },
  );
});

test('Ctrl+B wraps the selection and one Ctrl+Z undoes it; Ctrl+Shift+K makes a link instead of deleting the line', async () => {
  await withApp({ 'notes.md': 'word here\nsecond line\n' }, async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.md']);
    assert.equal(await shellMode(app), 'live');
    await selectFirstWord(desktop);
    await desktop.key('ctrl+b');
    await waitText(app, '**word** here\nsecond line\n');
    await desktop.key('ctrl+z');
    await waitText(app, 'word here\nsecond line\n');

    await selectFirstWord(desktop);
    await desktop.key('ctrl+shift+k');
    await waitText(app, '[word]() here\nsecond line\n');
    // The cursor waits between the parentheses.
    xdotool('type', 'https://x.org');
    await waitText(app, '[word](https://x.org) here\nsecond line\n');
    assert.deepEqual(await toasts(app), []);
  });
});

test('Ctrl+B in a JSON document says formatting is for Markdown and changes nothing', async () => {
  await withApp({ 'data.json': '{"a": 1}\n' }, async ({ app, desktop }) => {
    await waitTabs(app, ['>data.json']);
    await selectFirstWord(desktop);
    await desktop.key('ctrl+b', 'ctrl+i');
    await waitToast(app, 'Formatting works in Markdown files');
    await sleep(300);
    assert.equal(await editorText(app), '{"a": 1}\n');
  });
});

test('Bold from the palette while reading switches to Live and formats', async () => {
  await withApp({ 'notes.md': 'word here\n' }, async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.md']);
    await selectFirstWord(desktop);
    await desktop.key('ctrl+3');
    await waitFor(async () => (await shellMode(app)) === 'read', { what: 'read mode' });
    await (await app.driver.findElement(By.css('.ne-palette'))).click();
    await waitFor(() => app.exec(`return document.activeElement?.classList.contains('ne-palette-input')`), {
      what: 'the palette',
    });
    xdotool('type', 'Bold');
    await sleep(200);
    xdotool('key', 'Return');
    await waitText(app, '**word** here\n');
    assert.equal(await shellMode(app), 'live');
  });
});
