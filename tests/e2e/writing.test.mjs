// Writing in Markdown in the real editor, with keys and the clipboard
// through the X server: tables edited cell by cell, the status bar's word
// count, focus mode and typewriter mode. Screenshots of each, in both
// themes, go to tests/artifacts/writing.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  editorText,
  runPaletteCommand,
  sleep,
  story,
  waitFor,
  waitTabs,
  waitToast,
  xdotool,
} from './support/app.mjs';

const shots = path.join(artifacts, 'writing');

async function shoot(name) {
  await mkdir(shots, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(shots, name)]);
}

const waitText = (app, text, what = JSON.stringify(text)) =>
  waitFor(async () => (await editorText(app)) === text, { what }).catch(async (e) => {
    throw new Error(`${e.message}; text now ${JSON.stringify(await editorText(app))}`);
  });

const type = async (desktop, text) => {
  desktop.focusMain();
  xdotool('type', '--delay', '30', text);
  await sleep(150);
};

const status = (app, selector) =>
  app.exec(
    `const el = document.querySelector(arguments[0]); return el && !el.hidden ? el.textContent : null;`,
    selector,
  );

const TABLE = '# Plan\n\n| Task | Who |\n|:--|--:|\n| write | me |\n\nAfter.\n';

story(
  'Tab and Enter walk a table, line its pipes up on leaving a cell and add rows at its end',
  { files: { 'plan.md': TABLE } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>plan.md']);
    // Into the header's first cell, and a wider text there.
    await desktop.key('ctrl+Home', 'Down', 'Down', 'Home', 'Right', 'Right');
    await type(desktop, 'Long ');
    await waitText(app, TABLE.replace('| Task |', '| Long Task |'), 'typed into the cell, not lined up yet');
    // Leaving the cell lines the table up; the next cell's text is selected.
    await desktop.key('Tab');
    await waitText(app, '# Plan\n\n| Long Task | Who |\n| :-------- | --: |\n| write     |  me |\n\nAfter.\n');
    await type(desktop, 'Owner');
    // Tab from the last cell of the last row adds a row and goes to its first cell.
    await desktop.key('Tab', 'Tab', 'Tab');
    await type(desktop, '中文');
    await desktop.key('Tab');
    await type(desktop, 'you');
    // Enter from the last row adds another under the same column.
    await desktop.key('Return');
    await type(desktop, '👍');
    await desktop.key('Up');
    await waitText(
      app,
      '# Plan\n\n| Long Task | Owner |\n| :-------- | ----: |\n| write     |    me |\n| 中文      |   you |\n|           |    👍 |\n\nAfter.\n',
    );
    // Tab from the last cell makes an empty row; Enter in it leaves the table.
    await desktop.key('Down', 'Tab', 'Return');
    await type(desktop, 'Next');
    await waitText(
      app,
      '# Plan\n\n| Long Task | Owner |\n| :-------- | ----: |\n| write     |    me |\n| 中文      |   you |\n|           |    👍 |\nNext\n\nAfter.\n',
    );
    // The source's own look: monospaced, the pipes in columns.
    await desktop.key('ctrl+Home', 'ctrl+1');
    await sleep(300);
    await shoot('table-night.png');
  },
);

story(
  'Format, Insert Table in the menu bar puts a table at the caret, ready to be filled with Tab',
  { files: { 'new.md': 'Intro\n' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>new.md']);
    await desktop.key('ctrl+End');
    // F10 opens File; two to the right is Format, whose sixth item is Insert Table.
    desktop.focusMain();
    xdotool('key', 'F10');
    await sleep(300);
    for (const key of ['Right', 'Right', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return']) {
      xdotool('key', key);
      await sleep(150);
    }
    await waitFor(async () => (await editorText(app)).includes('| --- | --- | --- |'), { what: 'a table' });
    await type(desktop, 'Name');
    await desktop.key('Tab');
    await type(desktop, 'Count');
    // Enter goes down the column; Shift+Tab back a cell.
    await desktop.key('Return');
    await type(desktop, '12');
    await desktop.key('shift+Tab');
    await type(desktop, 'pears');
    await desktop.key('ctrl+Home');
    await waitText(app, 'Intro\n\n| Name  | Count |     |\n| ----- | ----- | --- |\n| pears | 12    |     |');
  },
);

story(
  'Tab-separated text on the clipboard pastes into a table as rows, each cell in its column',
  { files: { 'list.md': '| Name | Count |\n|---|---|\n| apples | 3 |\n' }, prefs: { theme: 'ink' } },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>list.md']);
    // xclip stays behind to hold the selection: it must not hold our pipes.
    execFileSync('xclip', ['-selection', 'clipboard'], {
      input: 'pears\t12\nplums|sloes\t7\textra\n',
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    await desktop.key('ctrl+End', 'Up');
    await desktop.key('ctrl+v');
    // Below the caret's row, a pipe in a cell kept as text, a column more for the wider row.
    await waitText(
      app,
      [
        '| Name         | Count |       |',
        '| ------------ | ----- | ----- |',
        '| apples       | 3     |       |',
        '| pears        | 12    |       |',
        '| plums\\|sloes | 7     | extra |',
        '',
      ].join('\n'),
    );
    await runPaletteCommand(app, desktop, 'Table: Add Column Right');
    await waitFor(async () => (await editorText(app)).split('\n')[0].split('|').length === 6, {
      what: 'a fourth column',
    });
    await desktop.key('ctrl+1');
    await sleep(300);
    await shoot('table-ink.png');
  },
);

// By hand: Notes (1), "A link to the site with inline and words" (8), none in
// the fence, "one two" (2), 中文 (2): 13.
const COUNTED =
  '# Notes\n\nA [link to the site](https://example.com/a/long/address) with `inline code` and **words**.\n\n```js\nconst skipped = true;\n```\n\n- one two\n\n中文\n';

for (const theme of ['night', 'ink']) {
  story(
    `The status bar counts a Markdown text's words without its link address and code, the selection's too (${theme})`,
    { files: { 'count.md': COUNTED }, prefs: { theme, sessionGoal: 20 } },
    async ({ app, desktop }) => {
      await waitTabs(app, ['>count.md']);
      await waitFor(async () => (await status(app, '.ne-words')) === '13 words', { what: '13 words' });
      assert.equal(await status(app, '.ne-reading'), '1 min read');
      assert.equal(await status(app, '.ne-goal'), '0 / 20 this session');
      // "A link" selected from the start of the paragraph with the keys.
      await desktop.key('ctrl+Home', 'Down', 'Down', 'ctrl+shift+Right', 'ctrl+shift+Right', 'ctrl+shift+Right');
      await waitFor(async () => /^\d+ of 13 words$/.test((await status(app, '.ne-words')) ?? ''), {
        what: 'the selection counted',
      });
      const selected = await app.exec(
        `const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden]) .cm-content'));
         const { from, to } = view.state.selection.main; return view.state.sliceDoc(from, to);`,
      );
      const words = selected.replace(/[[\]]/g, ' ').trim().split(/\s+/).length;
      assert.equal(await status(app, '.ne-words'), `${words} of 13 words`, JSON.stringify(selected));
      // Typing counts toward the session's goal.
      await desktop.key('ctrl+End');
      await type(desktop, 'three more words ');
      await waitFor(async () => (await status(app, '.ne-words')) === '16 words', { what: '16 words' });
      assert.equal(await status(app, '.ne-goal'), '3 / 20 this session');
      // Another goal, typed into its picker.
      await runPaletteCommand(app, desktop, 'Set Session Goal');
      await waitFor(
        async () =>
          (await app.exec(`return document.querySelector('.ne-palette-input').placeholder`)) ===
          'Words to write in this session',
        {
          what: 'the goal picker',
        },
      );
      await type(desktop, '30');
      await desktop.key('Return');
      await waitToast(app, 'Session goal: 30 words');
      await waitFor(async () => (await status(app, '.ne-goal')) === '3 / 30 this session', { what: 'the new goal' });
      await desktop.key('ctrl+Home', 'shift+Down');
      await sleep(200);
      await shoot(`status-${theme}.png`);
    },
  );
}

const LONG = Array.from({ length: 120 }, (_, i) =>
  i % 4 === 3 ? '' : `Line ${i} of a paragraph. It has two sentences here.`,
).join('\n');

for (const theme of ['night', 'ink']) {
  story(
    `Focus mode dims all but the caret's paragraph, or its sentence (${theme})`,
    { files: { 'long.md': LONG }, prefs: { theme } },
    async ({ app, desktop }) => {
      await waitTabs(app, ['>long.md']);
      await runPaletteCommand(app, desktop, 'Toggle Focus Mode');
      await waitToast(app, 'Focus mode on');
      // The View menu's check item follows.
      await waitFor(async () => (await app.invoke('automation.menuChecks'))['view.focus'] === true, {
        what: 'Focus Mode checked in the menu',
      });
      await desktop.key('ctrl+Home', 'Down', 'Down', 'Down', 'Down', 'Down');
      // Lines 5 to 7 are the caret's paragraph.
      const dimmed = () =>
        app.exec(`return [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')].slice(0, 12)
          .map((l) => l.classList.contains('ne-focus-dim') ? 'd' : l.querySelector('.ne-focus-dim') ? 's' : '-').join('')`);
      await waitFor(async () => (await dimmed()) === 'dddd---ddddd', { what: 'the paragraph bright' });
      const opacity = await app.exec(
        `return getComputedStyle(document.querySelector('.cm-line.ne-focus-dim')).opacity`,
      );
      assert.ok(Number(opacity) < 0.5, opacity);
      if (theme === 'night') await shoot('focus-paragraph-night.png');
      await runPaletteCommand(app, desktop, 'Toggle Focus on the Sentence');
      await waitToast(app, 'Focus mode keeps the current sentence bright');
      // The caret at the start of line 5: its first sentence is bright, the rest of the paragraph dim.
      await waitFor(async () => (await dimmed()) === 'ddddsssddddd', { what: 'the sentence bright' });
      const bright = await app.exec(`const line = document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')[5];
        return [...line.childNodes].filter((n) => !(n.classList?.contains('ne-focus-dim'))).map((n) => n.textContent).join('')`);
      assert.equal(bright, 'Line 5 of a paragraph. ');
      await shoot(`focus-sentence-${theme}.png`);
    },
  );
}

story(
  "Typewriter mode keeps the caret's line in the middle of the window, at the document's end as well",
  { files: { 'long.md': LONG } },
  async ({ app, desktop, sandbox }) => {
    await waitTabs(app, ['>long.md']);
    await runPaletteCommand(app, desktop, 'Toggle Typewriter Mode');
    await waitToast(app, 'Typewriter mode on');
    const offCentre = () =>
      app.exec(`const view = window.__tolvaneTest.editorView(document.querySelector('.cm-editor:not([hidden]) .cm-content'));
        const caret = view.coordsAtPos(view.state.selection.main.head);
        const box = view.scrollDOM.getBoundingClientRect();
        return { off: (caret.top + caret.bottom) / 2 - (box.top + box.bottom) / 2, line: view.defaultLineHeight };`);
    for (const keys of [['ctrl+End'], ['Up', 'Up', 'Up'], ['ctrl+End'], ['Return', 'Return']]) {
      await desktop.key(...keys);
      let last;
      await waitFor(
        async () => {
          last = await offCentre();
          return Math.abs(last.off) <= last.line;
        },
        { what: `the caret centred after ${keys.join(' ')}` },
      ).catch((e) => {
        throw new Error(`${e.message}: ${JSON.stringify(last)}`);
      });
    }
    await shoot('typewriter-end.png');
    const stored = async () => JSON.parse(await readFile(sandbox.prefsFile, 'utf8')).prefs.typewriter;
    await waitFor(async () => (await stored()) === true, { what: 'typewriter mode remembered' });
    await runPaletteCommand(app, desktop, 'Toggle Typewriter Mode');
    await waitToast(app, 'Typewriter mode off');
    await waitFor(async () => (await stored()) === false, { what: 'typewriter mode off remembered' });
  },
);
