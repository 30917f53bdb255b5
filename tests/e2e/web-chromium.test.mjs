// The built page in a plain browser: scripts/serve-web serves it and Debian's
// Chromium runs it with no host behind it. Files are real handles of the
// origin-private file system; only the picker windows are stood in.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { collectErrors, chromiumPath } from './support/chromium.mjs';
import {
  chromiumArgs,
  editorText,
  fileBytes,
  launchChromium,
  openEditor,
  phoneUserAgent,
  pickAndOpen,
  pickerStandIn,
  putFile,
  startServeWeb,
  toast,
} from './support/web.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.resolve(here, '../artifacts/web');

let server;
let browser;

before(async () => {
  server = await startServeWeb();
  browser = await launchChromium();
  await mkdir(artifacts, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function desktopPage(t) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  t.after(() => context.close());
  await context.addInitScript(pickerStandIn);
  const page = await context.newPage();
  // Console errors include the content policy's refusals.
  const errors = collectErrors(page, { console: true });
  await openEditor(page, server.url);
  return { page, errors };
}

const utf16le = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);

describe('plain browser', () => {
  test('the server sends the desktop policy and keeps to the build output', async () => {
    const index = await fetch(server.url);
    assert.equal(index.status, 200);
    const policy = index.headers.get('content-security-policy');
    assert.match(policy, /script-src 'self';/);
    assert.match(policy, /object-src 'none'/);
    for (const probe of ['../package.json', '%2e%2e/package.json', 'nothing-here.js']) {
      const res = await fetch(server.url + probe);
      assert.equal(res.status, 404, probe);
    }
  });

  test('open, edit, save and save as through real file handles, bytes kept', async (t) => {
    const { page, errors } = await desktopPage(t);
    await putFile(page, 'notes.md', utf16le('# Title\r\nfirst\r\n'));

    // A cancelled pick opens nothing and says nothing.
    await page.click('.ne-empty-open');
    await page.waitForFunction(() => window.__pickerCalls.length === 1);
    assert.equal(await page.evaluate(() => document.querySelector('.ne-shell').dataset.view), 'empty');

    await pickAndOpen(page, 'notes.md');
    const options = await page.evaluate(() => window.__pickerCalls[1].options);
    assert.equal(options.multiple, false);
    assert.equal(options.excludeAcceptAllOption, true);
    assert.equal(options.types.length, 1);
    assert.equal(options.types[0].description, 'Text and code files');
    const accepted = options.types[0].accept['text/plain'];
    for (const ext of ['.md', '.json', '.py']) assert.ok(accepted.includes(ext), ext);
    assert.equal(await editorText(page), '# Title\nfirst\n');
    const status = await page.evaluate(() =>
      [...document.querySelectorAll('.ne-encoding, .ne-eol')].map((e) => e.textContent),
    );
    assert.deepEqual(status, ['UTF-16 LE', 'CRLF']);
    // The formatting row belongs to phones only.
    assert.equal(await page.evaluate(() => document.querySelector('.ne-formatting-bar').childElementCount), 0);

    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('second é');
    await page.keyboard.press('Control+s');
    await toast(page, 'Saved');
    assert.deepEqual(await fileBytes(page, 'notes.md'), utf16le('# Title\r\nfirst\r\nsecond é'));
    assert.equal(await page.evaluate(() => document.querySelector('.ne-tab-dirty').hidden), true);

    // Save As asks the save picker with the document's name and writes the
    // same encoding and line endings to the new handle.
    await page.evaluate(() => (window.__nextPick = 'copy.md'));
    await page.click('.ne-overflow');
    await page.click('.ne-menu-item:has-text("Save As")');
    await page.waitForFunction(
      () => document.querySelector('.ne-tab[data-active="true"] .ne-tab-label')?.textContent === 'copy.md',
    );
    const saveCall = await page.evaluate(() => window.__pickerCalls.at(-1));
    assert.deepEqual([saveCall.kind, saveCall.options.suggestedName], ['save', 'notes.md']);
    assert.deepEqual(await fileBytes(page, 'copy.md'), utf16le('# Title\r\nfirst\r\nsecond é'));
    assert.deepEqual(errors, []);
  });

  test('after a reload a recent file needs picking again', async (t) => {
    const { page, errors } = await desktopPage(t);
    await putFile(page, 'todo.txt', Buffer.from('buy milk\n'));
    await pickAndOpen(page, 'todo.txt');
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');

    // The recent list survived in local storage; the handle did not.
    await page.click('.ne-recent[title="todo.txt"]');
    await toast(
      page,
      'Could not open todo.txt: unknown file "todo.txt": pick it again, handles do not survive a reload',
    );
    assert.equal(await page.evaluate(() => document.querySelector('.ne-shell').dataset.view), 'empty');

    await pickAndOpen(page, 'todo.txt');
    assert.equal(await editorText(page), 'buy milk\n');
    assert.deepEqual(errors, []);
  });

  test('Read renders math and tables under the served policy', async (t) => {
    const { page, errors } = await desktopPage(t);
    await putFile(
      page,
      'math.md',
      Buffer.from('# Sums\n\nInline $e^{i\\pi}+1=0$.\n\n$$\n\\int_0^1 x\\,dx\n$$\n\n| a | b |\n|---|---|\n| 1 | 2 |\n'),
    );
    await pickAndOpen(page, 'math.md');
    await page.click('.ne-mode-seg[data-mode="read"]');
    await page.waitForFunction(() => document.querySelectorAll('.ne-read .katex').length === 2);
    assert.equal(await page.textContent('.ne-read h1'), 'Sums');
    assert.equal(await page.evaluate(() => document.querySelectorAll('.ne-read td').length), 2);
    // KaTeX's fonts come from the page's own origin, as the policy allows.
    await page.evaluate(() => document.fonts.ready);
    assert.ok(
      await page.evaluate(() => [...document.fonts].some((f) => f.family.includes('KaTeX') && f.status === 'loaded')),
    );
    assert.deepEqual(errors, []);
  });

  test('PDF export is not offered', async (t) => {
    const { page } = await desktopPage(t);
    await page.click('.ne-overflow');
    const items = await page.evaluate(() => [...document.querySelectorAll('.ne-menu-item')].map((b) => b.textContent));
    assert.ok(items.includes('Print...'), items.join(', '));
    assert.ok(!items.some((label) => /PDF/i.test(label)), items.join(', '));
    await page.keyboard.press('Escape');
    await page.click('.ne-palette');
    await page.keyboard.type('pdf');
    const entries = await page.evaluate(() =>
      [...document.querySelectorAll('.ne-palette-item')].map((e) => e.textContent),
    );
    assert.deepEqual(entries, []);
  });

  test('with site storage blocked the page keeps its settings in memory', async (t) => {
    // A profile whose owner blocked site data: local storage throws there.
    const profile = await mkdtemp(path.join(tmpdir(), 'tolvane-web-profile-'));
    t.after(() => rm(profile, { recursive: true, force: true }));
    await mkdir(path.join(profile, 'Default'));
    await writeFile(
      path.join(profile, 'Default', 'Preferences'),
      JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }),
    );
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      args: chromiumArgs,
      viewport: { width: 1000, height: 700 },
    });
    t.after(() => context.close());
    const page = context.pages()[0] ?? (await context.newPage());
    const errors = collectErrors(page);
    await openEditor(page, server.url);
    const blocked = await page.evaluate(() => {
      try {
        localStorage.getItem('prefs');
        return false;
      } catch {
        return true;
      }
    });
    assert.equal(blocked, true, 'local storage is blocked in this profile');

    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'night');
    await page.click('.ne-overflow');
    await page.click('.ne-menu-item:has-text("Light")');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'ink');
    // Kept for the page's life: the menu reads the preference back.
    await page.click('.ne-overflow');
    const checked = await page.evaluate(
      () => document.querySelector('.ne-menu-item[aria-checked="true"]')?.textContent,
    );
    assert.equal(checked, 'Light');
    await page.keyboard.press('Escape');
    // ...and only for it.
    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'night');
    assert.deepEqual(errors, []);
  });
});

// ---------------------------------------------------------------------------
// Phone-sized

async function phonePage(t, theme = 'night') {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    userAgent: phoneUserAgent,
    isMobile: true,
    hasTouch: true,
    colorScheme: theme === 'ink' ? 'light' : 'dark',
  });
  t.after(() => context.close());
  await context.addInitScript(pickerStandIn);
  const page = await context.newPage();
  const errors = collectErrors(page, { console: true });
  await openEditor(page, server.url);
  return { page, errors };
}

const shown = (page, selector) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return !!el && getComputedStyle(el).display !== 'none' && el.getClientRects().length > 0;
  }, selector);

const box = (page, selector) =>
  page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: r.height };
  }, selector);

const label = (page, selector) =>
  page.evaluate((sel) => document.querySelector(sel).getAttribute('aria-label'), selector);
const view = (page) => page.evaluate(() => document.querySelector('.ne-shell').dataset.view);
const focusInEditor = (page) => page.evaluate(() => !!document.activeElement?.closest('.cm-editor'));

describe('phone-sized', () => {
  test('recents history, new sheet and back button', async (t) => {
    const { page, errors } = await phonePage(t);
    assert.equal(await page.evaluate(() => document.querySelector('.ne-shell').dataset.platform), 'mobile');
    // First run: the lockup and the phone's hint, no back button.
    assert.equal(await page.textContent('.ne-empty-hint'), 'Files you open copy into the app');
    assert.equal(await shown(page, '.ne-back'), false);

    await putFile(page, 'notes.md', Buffer.from('# Notes\n'));
    await page.evaluate(() => (window.__nextPick = 'notes.md'));
    await page.tap('.ne-empty-open');
    await page.waitForFunction(() => document.querySelector('.ne-topbar-mobile .ne-name')?.textContent === 'notes.md');
    assert.equal(await shown(page, '.ne-back'), true);
    assert.equal(await label(page, '.ne-back'), 'Back to recents');

    // Back: the recents screen as history, and no way "back" to a saved file.
    await page.tap('.ne-back');
    assert.equal(await view(page), 'empty');
    assert.equal(await page.textContent('.ne-empty-heading'), 'Recent files');
    assert.deepEqual(await page.$$eval('.ne-recent-name', (els) => els.map((e) => e.textContent)), ['notes.md']);
    assert.equal(
      await page.evaluate(() => document.querySelector('.ne-shell').classList.contains('ne-has-recents')),
      true,
    );
    assert.equal(await shown(page, '.ne-empty-lockup'), false);
    assert.equal(await shown(page, '.ne-back'), false);
    assert.equal(await shown(page, '.ne-newfile'), true);

    // The new sheet: opens under the + button, an outside tap closes it.
    await page.tap('.ne-newfile');
    assert.equal(await shown(page, '.ne-newsheet'), true);
    assert.equal(await page.getAttribute('.ne-newfile', 'aria-expanded'), 'true');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Open file');
    await page.mouse.click(195, 600);
    assert.equal(await shown(page, '.ne-newsheet'), false);
    await page.tap('.ne-newfile');
    await page.tap('.ne-newsheet-item:not(.ne-newsheet-primary)');
    assert.equal(await shown(page, '.ne-newsheet'), false);
    await page.waitForFunction(() => document.querySelector('.ne-shell').dataset.view === 'editor');
    assert.match(await page.textContent('.ne-topbar-mobile .ne-name'), /^untitled/i);

    // From an untitled document the recents screen offers the way back.
    await page.tap('.ne-back');
    assert.equal(await view(page), 'empty');
    assert.equal(await shown(page, '.ne-back'), true);
    assert.equal(await label(page, '.ne-back'), 'Back to editor');
    await page.tap('.ne-back');
    assert.equal(await view(page), 'editor');
    assert.deepEqual(errors, []);
  });

  test('formatting bar: Undo and Redo on the editor, only beside Markdown', async (t) => {
    const { page, errors } = await phonePage(t);
    await putFile(page, 'notes.md', Buffer.from('# Notes\n'));
    await putFile(page, 'data.json', Buffer.from('{"a": 1}\n'));
    await pickAndOpen(page, 'notes.md');

    const buttons = await page.$$eval('.ne-formatting-buttons .ne-formatting-button', (els) =>
      els.map((e) => [e.textContent, e.getAttribute('aria-label'), e.title, e.type]),
    );
    assert.deepEqual(buttons.slice(-2), [
      ['↶', 'Undo', 'Undo', 'button'],
      ['↷', 'Redo', 'Redo', 'button'],
    ]);
    assert.deepEqual(
      buttons.map(([glyph, name]) => `${glyph} ${name}`),
      [
        'B Bold',
        'I Italic',
        'S Strikethrough',
        '<> Inline code',
        'link Link',
        'image Image',
        'list Bulleted list',
        'task Task',
        '↶ Undo',
        '↷ Redo',
      ],
    );
    assert.equal(await shown(page, '.ne-formatting-bar'), true);
    const row = await box(page, '.ne-formatting-bar');
    const status = await box(page, '.ne-statusbar');
    assert.equal(row.bottom, status.top);

    await page.tap('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('typed');
    assert.equal(await editorText(page), '# Notes\ntyped');
    await page.tap('.ne-formatting-button[aria-label="Undo"]');
    assert.equal(await editorText(page), '# Notes\n');
    // The buttons never take the focus: the caret (and a phone's keyboard) stays.
    assert.equal(await focusInEditor(page), true);
    await page.tap('.ne-formatting-button[aria-label="Redo"]');
    assert.equal(await editorText(page), '# Notes\ntyped');
    assert.equal(await focusInEditor(page), true);

    // Formatting applies at once in Source, each tap one undo step.
    await page.tap('.ne-mode-seg[data-mode="source"]');
    await page.focus('.cm-editor:not([hidden]) .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.press('Shift+Home');
    await page.tap('.ne-formatting-button[aria-label="Bold"]');
    assert.equal(await editorText(page), '# Notes\n**typed**');
    await page.tap('.ne-formatting-button[aria-label="Bulleted list"]');
    assert.equal(await editorText(page), '# Notes\n- **typed**');
    assert.equal(await focusInEditor(page), true);
    await page.tap('.ne-formatting-button[aria-label="Undo"]');
    assert.equal(await editorText(page), '# Notes\n**typed**');

    // Not for other languages.
    await page.evaluate(() => (window.__nextPick = 'data.json'));
    await page.tap('.ne-newfile');
    await page.tap('.ne-newsheet-primary');
    await page.waitForFunction(() => document.querySelector('.ne-topbar-mobile .ne-name')?.textContent === 'data.json');
    assert.equal(await shown(page, '.ne-formatting-bar'), false);
    assert.deepEqual(errors, []);
  });

  test('an on-screen keyboard lifts the shell above it', async (t) => {
    const { page, errors } = await phonePage(t);
    await putFile(page, 'notes.md', Buffer.from('# Notes\n'));
    await pickAndOpen(page, 'notes.md');
    assert.equal((await box(page, '.ne-statusbar')).bottom, 844);
    assert.equal(await page.evaluate(() => document.querySelector('.ne-shell').dataset.keyboard), undefined);

    // No keyboard slides up on this machine. What one does to the page is
    // shrink the visual viewport below the layout viewport; the browser's own
    // page scale does the same, and the page sees the same resize events.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 844 / 544 });
    await page.waitForFunction(() => document.querySelector('.ne-shell').dataset.keyboard === 'true');
    const inset = await page.evaluate(() =>
      document.querySelector('.ne-shell').style.getPropertyValue('--ne-keyboard-inset'),
    );
    assert.equal(inset, '300px');
    assert.equal(
      Math.round((await box(page, '.ne-formatting-bar')).bottom),
      844 - 300 - Math.round((await box(page, '.ne-statusbar')).height),
    );

    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
    await page.waitForFunction(() => document.querySelector('.ne-shell').dataset.keyboard === undefined);
    assert.equal((await box(page, '.ne-statusbar')).bottom, 844);
    assert.deepEqual(errors, []);
  });

  for (const theme of ['night', 'ink']) {
    test(`screenshots of the phone layout, ${theme}`, async (t) => {
      const { page, errors } = await phonePage(t, theme);
      if (theme === 'ink') {
        await page.tap('.ne-overflow');
        await page.tap('.ne-menu-item:has-text("Light")');
      }
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
      await page.screenshot({ path: path.join(artifacts, `phone-first-run-${theme}.png`) });
      await putFile(
        page,
        'field-notes.md',
        Buffer.from(
          '# Field notes\n\n- [ ] **moss** on the north side\n- lichen, *grey*\n\nSee [the map](https://example.org).\n',
        ),
      );
      await putFile(page, 'todo.txt', Buffer.from('buy milk\n'));
      await pickAndOpen(page, 'todo.txt');
      await page.tap('.ne-back');
      await page.tap('.ne-newfile');
      await page.evaluate(() => (window.__nextPick = 'field-notes.md'));
      await page.tap('.ne-newsheet-primary');
      await page.waitForFunction(
        () => document.querySelector('.ne-topbar-mobile .ne-name')?.textContent === 'field-notes.md',
      );
      await page.tap('.cm-editor:not([hidden]) .cm-content');
      // Markdown's highlighting arrives in its own chunk.
      await page.waitForSelector('.cm-editor:not([hidden]) .cm-line span', { state: 'attached' });
      await page.screenshot({ path: path.join(artifacts, `phone-editor-${theme}.png`) });
      await page.tap('.ne-back');
      await page.screenshot({ path: path.join(artifacts, `phone-recents-${theme}.png`) });
      await page.tap('.ne-newfile');
      await page.screenshot({ path: path.join(artifacts, `phone-newsheet-${theme}.png`) });
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.equal(overflow, 0);
      assert.deepEqual(errors, []);
    });
  }
});
