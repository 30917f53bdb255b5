// The window chrome and the style sheet in a real browser engine: layout facts
// that only a layout engine can tell (the 640/641 px boundary, hidden elements,
// the keyboard inset, print and reduced motion), plus screenshots of the main
// scenes in both themes, written to tests/artifacts/chrome/ for review.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { collectErrors, startFixturePage } from './support/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const artifacts = path.resolve(here, '../artifacts/chrome');

let fixture;

before(async () => {
  fixture = await startFixturePage({
    fixtureDir: path.join(here, 'fixtures/chrome'),
    prefix: 'tolvane-chrome',
    viteConfig: { build: { chunkSizeWarningLimit: 4000 } },
  });
  await mkdir(artifacts, { recursive: true });
});

after(() => fixture?.close());

async function openScene(query, viewport, extra = {}) {
  const context = await fixture.browser.newContext({ viewport, ...extra });
  const page = await context.newPage();
  const errors = collectErrors(page);
  await page.goto(`${fixture.baseUrl}index.html?${new URLSearchParams(query)}`);
  await page.waitForFunction(() => document.documentElement.dataset.ready !== undefined);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), 'true');
  // Fonts and the editor's first measure settle within a frame or two.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual(errors, []);
  return { page, close: () => context.close() };
}

const display = (page, selector) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return el ? getComputedStyle(el).display : null;
  }, selector);

// Flex items report `flex` for `inline-flex`; what matters is whether they show.
const shown = async (page, selector) => (await display(page, selector)) !== 'none';

const box = (page, selector) =>
  page.evaluate((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height };
  }, selector);

async function shot(page, name) {
  await page.screenshot({ path: path.join(artifacts, `${name}.png`) });
}

describe('layout', () => {
  test('640 px wide is the narrow layout, 641 px is not', async () => {
    for (const [width, narrow] of [
      [640, true],
      [641, false],
    ]) {
      const { page, close } = await openScene({ scene: 'source' }, { width, height: 700 });
      const facts = await page.evaluate(() => {
        const shell = document.querySelector('.ne-shell');
        return { mobile: shell.classList.contains('ne-mobile'), layout: shell.dataset.layout };
      });
      assert.deepEqual(facts, { mobile: narrow, layout: narrow ? 'mobile' : 'desktop' }, `width ${width}`);
      assert.equal(await display(page, '.ne-tabs'), narrow ? 'none' : 'flex');
      assert.equal(await shown(page, '.ne-theme'), !narrow);
      assert.equal(await shown(page, '.ne-palette'), !narrow);
      assert.equal(await shown(page, '.ne-back'), narrow);
      assert.equal(await shown(page, '.ne-newfile'), narrow);
      // The name and the mode switch live in the top bar only when narrow.
      const inTopbar = await page.evaluate(() => !!document.querySelector('.ne-topbar .ne-name'));
      assert.equal(inTopbar, narrow);
      const topbar = await box(page, '.ne-topbar');
      assert.equal(topbar.height, narrow ? 44 : 36);
      await close();
    }
  });

  test('crossing the boundary on the recents screen rebuilds it in the other variant', async () => {
    const { page, close } = await openScene({ scene: 'recents', recents: '2' }, { width: 641, height: 700 });
    assert.equal(await display(page, '.ne-empty-lockup'), 'grid');
    await page.setViewportSize({ width: 640, height: 700 });
    await page.waitForFunction(() => document.querySelector('.ne-empty-heading') !== null);
    assert.equal(await page.evaluate(() => document.querySelector('.ne-empty-lockup')), null);
    // With history on the narrow screen the new-file button takes the lockup's place.
    assert.equal(await shown(page, '.ne-newfile'), true);
    await page.setViewportSize({ width: 900, height: 700 });
    await page.waitForFunction(() => document.querySelector('.ne-empty-lockup') !== null);
    await close();
  });

  test('the hidden attribute beats a class that displays the element', async () => {
    const { page, close } = await openScene({ scene: 'code' }, { width: 600, height: 800 });
    // The mode switch is withdrawn for code and must stay so in the top bar.
    assert.equal(await page.evaluate(() => document.querySelector('.ne-mode').hidden), true);
    assert.equal(await display(page, '.ne-mode'), 'none');
    await page.evaluate(() => document.querySelector('.ne-back').setAttribute('hidden', ''));
    assert.equal(await display(page, '.ne-back'), 'none');
    await close();
  });

  test('the formatting bar shows only narrow, with content, beside an editor', async () => {
    const fill = (page) =>
      page.evaluate(() => {
        const bar = document.createElement('div');
        bar.className = 'ne-formatting-buttons';
        bar.innerHTML = '<button type="button" class="ne-formatting-button">B</button>';
        document.querySelector('.ne-formatting-bar').appendChild(bar);
      });
    for (const [width, scene, filled, expected] of [
      [600, 'source', false, false],
      [600, 'source', true, true],
      [600, 'recents', true, false],
      [900, 'source', true, false],
    ]) {
      const { page, close } = await openScene({ scene, platform: 'mobile' }, { width, height: 800 });
      if (filled) await fill(page);
      assert.equal(
        await shown(page, '.ne-formatting-bar'),
        expected,
        `${width}px ${scene} ${filled ? 'filled' : 'empty'}`,
      );
      if (expected) {
        const row = await box(page, '.ne-formatting-bar');
        const status = await box(page, '.ne-statusbar');
        assert.equal(row.bottom, status.top, 'the row sits on the status bar');
      }
      await close();
    }
  });

  test('an on-screen keyboard of 300 px ends the shell 300 px above the bottom', async () => {
    const { page, close } = await openScene({ scene: 'source', platform: 'mobile' }, { width: 400, height: 800 });
    const before = await box(page, '.ne-statusbar');
    assert.equal(before.bottom, 800);
    await page.evaluate(() => {
      const shell = document.querySelector('.ne-shell');
      shell.style.setProperty('--ne-keyboard-inset', '300px');
      shell.dataset.keyboard = 'true';
    });
    const after = await box(page, '.ne-statusbar');
    assert.equal(after.bottom, 500);
    await close();
  });

  test('menus hang inside the window and span it on the narrow layout', async () => {
    const { page, close } = await openScene({ scene: 'source' }, { width: 600, height: 800 });
    await page.click('.ne-overflow');
    const menu = await box(page, '.ne-menu');
    assert.deepEqual([menu.left, menu.right], [8, 592]);
    const item = await box(page, '.ne-menu-item');
    assert.ok(item.height >= 44, `menu item ${item.height}px high`);
    await close();
  });
});

describe('themes, motion and print', () => {
  test('the theme button shows the sun in ink and the moon in night', async () => {
    for (const [theme, sun, moon] of [
      ['ink', 'block', 'none'],
      ['night', 'none', 'block'],
    ]) {
      const { page, close } = await openScene({ scene: 'source', theme }, { width: 900, height: 640 });
      assert.equal(await display(page, '.ne-theme .ne-icon-sun'), sun);
      assert.equal(await display(page, '.ne-theme .ne-icon-moon'), moon);
      const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(bg, theme === 'ink' ? 'rgb(245, 239, 228)' : 'rgb(21, 23, 28)');
      await close();
    }
  });

  test('a mode change fades the editor area unless motion is reduced', async () => {
    for (const reducedMotion of ['no-preference', 'reduce']) {
      const { page, close } = await openScene({ scene: 'source' }, { width: 900, height: 640 }, { reducedMotion });
      const animation = await page.evaluate(() => {
        window.fixture.shell.setMode('live');
        return getComputedStyle(document.querySelector('.ne-editor-area')).animationName;
      });
      assert.equal(animation, reducedMotion === 'reduce' ? 'none' : 'ne-mode-fade');
      await close();
    }
  });

  test('print shows only the document, black on white', async () => {
    const { page, close } = await openScene({ scene: 'read', theme: 'night' }, { width: 900, height: 640 });
    await page.evaluate(() => window.fixture.showToast('Saved'));
    // Print rules hold while the root carries data-printing (set around every print).
    await page.evaluate(() => {
      document.documentElement.dataset.printing = 'true';
    });
    for (const sel of ['.ne-topbar', '.ne-statusbar', '.ne-toast', '.ne-palette-overlay', '.cm-editor']) {
      assert.equal(await display(page, sel), 'none', sel);
    }
    const colours = await page.evaluate(() => ({
      body: getComputedStyle(document.body).backgroundColor,
      read: getComputedStyle(document.querySelector('.ne-read')).color,
      overflow: getComputedStyle(document.querySelector('.ne-read-scroller')).overflowY,
    }));
    assert.deepEqual(colours, { body: 'rgb(255, 255, 255)', read: 'rgb(0, 0, 0)', overflow: 'visible' });
    // A code document prints its plain listing instead.
    await page.evaluate(() => {
      const listing = document.createElement('div');
      listing.className = 'ne-listing';
      listing.innerHTML = '<pre>print("hello")</pre>';
      document.querySelector('.ne-editor-area').appendChild(listing);
    });
    assert.equal(await display(page, '.ne-listing'), 'none');
    await page.evaluate(() => window.fixture.shell.setPrintTarget('source'));
    assert.equal(await display(page, '.ne-listing'), 'block');
    await page.evaluate(() => {
      delete document.documentElement.dataset.printing;
    });
    assert.equal(await display(page, '.ne-listing'), 'none');
    await close();
  });
});

describe('screenshots', () => {
  const sizes = [
    ['desktop', { width: 900, height: 640 }],
    ['narrow', { width: 600, height: 800 }],
  ];
  for (const theme of ['night', 'ink']) {
    for (const [size, viewport] of sizes) {
      test(`recents and document, ${theme}, ${size}`, async () => {
        for (const [name, query] of [
          ['recents', { scene: 'recents', recents: '4' }],
          ['recents-first-run', { scene: 'recents', recents: '0' }],
          ['document', { scene: 'source' }],
          ['read', { scene: 'read' }],
          ['code', { scene: 'code' }],
        ]) {
          const { page, close } = await openScene({ ...query, theme }, viewport);
          // Nothing sticks out sideways.
          const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
          assert.equal(overflow, 0, `${name} overflows by ${overflow}px`);
          await shot(page, `${name}-${theme}-${size}`);
          await close();
        }
      });
    }
    test(`menu, palette and toast, ${theme}`, async () => {
      const { page, close } = await openScene({ scene: 'source', theme }, { width: 900, height: 640 });
      await page.click('.ne-overflow');
      await shot(page, `menu-${theme}-desktop`);
      await page.keyboard.press('Escape');
      await page.click('.ne-palette');
      await page.keyboard.type('s');
      await page.keyboard.press('ArrowDown');
      await shot(page, `palette-${theme}-desktop`);
      await page.keyboard.press('Escape');
      await page.evaluate(() => window.fixture.showToast('Saved field-notes.md'));
      await page.waitForTimeout(250);
      await shot(page, `toast-${theme}-desktop`);
      await close();

      const narrow = await openScene({ scene: 'source', theme }, { width: 600, height: 800 });
      await narrow.page.click('.ne-overflow');
      await shot(narrow.page, `menu-${theme}-narrow`);
      await narrow.close();
    });
  }
});
