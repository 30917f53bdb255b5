// Math and tables in Live in the real editor: typeset by KaTeX and drawn as
// aligned rows off the caret's lines, back to their source when the caret
// comes onto them by the keys. Each theme's scene is written to
// tests/artifacts/live/ for a look by eye.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { artifacts, story, waitFor, waitTabs, windowOrigin } from './support/app.mjs';

const notes = `# Orbits

The area is $\\pi r^2$ and the period $T = 2\\pi\\sqrt{a^3/\\mu}$.

$$
\\int_0^1 x^2 \\, dx = \\frac{1}{3}
$$

| planet | a (AU) | period |
|:-------|-------:|:------:|
| Mercury | 0.387 | 88 d |
| Earth | 1 | 1 y |

End.
`;

const seen = (app) =>
  app.exec(`
    const content = document.querySelector('.cm-editor:not([hidden]) .cm-content');
    const cells = [...content.querySelectorAll('.ne-md-table-row:not(.ne-md-table-rule)')].map((row) =>
      [...row.querySelectorAll('.ne-md-table-cell')].map((c) => Math.round(c.getBoundingClientRect().left)));
    return {
      inline: content.querySelectorAll('.ne-md-math:not(.ne-md-math-display) .katex').length,
      display: content.querySelectorAll('.ne-md-math-display .katex-display').length,
      rows: cells.length,
      lefts: cells,
      lines: [...content.querySelectorAll('.cm-line')].map((l) => l.textContent),
    };`);

async function shot(desktop, theme) {
  const dir = path.join(artifacts, 'live');
  await mkdir(dir, { recursive: true });
  const { x, y } = windowOrigin(desktop.main);
  execFileSync('import', [
    '-silent',
    '-window',
    'root',
    '-crop',
    `900x640+${x}+${y}`,
    '+repage',
    path.join(dir, `${theme}.png`),
  ]);
}

for (const theme of ['night', 'ink']) {
  story(
    `Live typesets math and lines up a table off the caret's lines (${theme})`,
    { name: 'tolvane-live-math', files: { 'orbits.md': notes }, prefs: { theme } },
    async ({ app, desktop }) => {
      await waitTabs(app, ['>orbits.md']);
      const away = await waitFor(
        async () => {
          const s = await seen(app);
          return s.inline === 2 && s.display === 1 && s.rows === 3 ? s : null;
        },
        { what: 'the formulas typeset and the table drawn' },
      );
      // Every row's cells start where the head's do: the columns line up.
      for (const row of away.lefts) assert.deepEqual(row, away.lefts[0]);
      assert.ok(!away.lines.some((l) => l.includes('$')), 'no dollar shows');
      await shot(desktop, theme);

      // Onto the table's second body row: the table is its source again.
      await desktop.key('ctrl+Home', ...Array(11).fill('Down'));
      const onTable = await waitFor(async () => ((await seen(app)).rows === 0 ? seen(app) : null), {
        what: 'the table as written',
      });
      // (The table editor may line its pipes up as the caret moves through it.)
      assert.ok(
        onTable.lines.some((l) => /^\| Mercury +\| +0\.387 \| +88 d +\|$/.test(l)),
        onTable.lines.join('\n'),
      );
      assert.equal(onTable.inline, 2);

      // Onto the inline formulas' line: that line is written out, the rest stays typeset.
      await desktop.key('ctrl+Home', 'Down', 'Down');
      const onMath = await waitFor(async () => ((await seen(app)).inline === 0 ? seen(app) : null), {
        what: 'the line with the formulas as written',
      });
      assert.ok(onMath.lines.includes('The area is $\\pi r^2$ and the period $T = 2\\pi\\sqrt{a^3/\\mu}$.'));
      assert.equal(onMath.display, 1);
      assert.equal(onMath.rows, 3);
    },
  );
}

story(
  'with math typesetting off, Live leaves the formulas as written and still draws the table',
  { name: 'tolvane-live-math', files: { 'orbits.md': notes }, prefs: { math: false } },
  async ({ app }) => {
    await waitTabs(app, ['>orbits.md']);
    const s = await waitFor(async () => ((await seen(app)).rows === 3 ? seen(app) : null), { what: 'the table drawn' });
    assert.equal(s.inline + s.display, 0);
    assert.ok(s.lines.includes('The area is $\\pi r^2$ and the period $T = 2\\pi\\sqrt{a^3/\\mu}$.'));
    assert.equal(await app.exec(`return !!document.querySelector('link[data-ne-katex]')`), false, 'KaTeX not loaded');
  },
);
