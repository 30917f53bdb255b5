// Where the keys go, and what the editor draws, after the user's own
// actions in the real editor: "replace all" and a task's checkbox leave the
// keyboard with the text (Ctrl+Z undoes them at once), the palette key works
// while reading, and the line numbers stay beside their lines after zooming.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickElement, editorText, sleep, startApp, stopApp, story, waitFor, xdotool } from './support/app.mjs';

const waitText = (app, text, what) => waitFor(async () => (await editorText(app)) === text, { what });

story(
  'after "replace all" in the search panel, Ctrl+Z undoes the replacement',
  { name: 'tolvane-focus', files: { 'pets.txt': 'cat and cat\n' } },
  async ({ app, desktop }) => {
    // Each field takes the keys only once it has the focus: on a busy machine
    // the panel can arrive after the key that asked for it.
    const focused = (field) =>
      waitFor(() => app.exec(`return document.activeElement?.matches('.cm-search [name=${field}]') === true`), {
        what: `the ${field} field focused`,
      });
    await desktop.key('ctrl+f');
    await focused('search');
    xdotool('type', '--delay', '20', 'cat');
    // Ctrl+H goes to the Find field, with the replace row; Tab goes on to Replace.
    await desktop.key('ctrl+h');
    await focused('search');
    await desktop.key('Tab');
    await focused('replace');
    xdotool('type', '--delay', '20', 'dog');
    await clickElement(app, desktop, '.cm-search button[name=replaceAll]');
    await waitText(app, 'dog and dog\n', 'the replacement');
    await desktop.key('ctrl+z');
    await waitText(app, 'cat and cat\n', 'the replacement undone');
  },
);

story(
  "after a click on a task's checkbox in Live, Ctrl+Z undoes the tick",
  { name: 'tolvane-focus', files: { 'todo.md': '# Today\n\n- [ ] buy milk\n' } },
  async ({ app, desktop }) => {
    await waitFor(() => app.exec(`return !!document.querySelector('.ne-md-task-input')`), { what: 'the checkbox' });
    await clickElement(app, desktop, '.ne-md-task-input');
    await waitText(app, '# Today\n\n- [x] buy milk\n', 'the tick');
    await desktop.key('ctrl+z');
    await waitText(app, '# Today\n\n- [ ] buy milk\n', 'the tick undone');
  },
);

story(
  'Ctrl+K opens the palette while reading',
  { name: 'tolvane-focus', files: { 'notes.md': '# Notes\n\nSome text.\n' } },
  async ({ app, desktop }) => {
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec(`return !!document.querySelector('.ne-read-scroller:not([hidden]) .ne-article')`), {
      what: 'the article',
    });
    await desktop.key('ctrl+k');
    await waitFor(() => app.exec(`return !!document.querySelector('.ne-palette-overlay:not([hidden]) input')`), {
      what: 'the palette',
    });
  },
);

test('after zooming in, every line number stands beside its line and the active one marks the caret line', async () => {
  const text = Array.from({ length: 300 }, (_, i) => `line ${i + 1}`).join('\n') + '\n';
  const ctx = await startApp({ name: 'tolvane-zoom', files: { 'lines.txt': text } });
  try {
    const { app, desktop } = ctx;
    const fontSize = () => app.exec(`return getComputedStyle(document.querySelector('.cm-content')).fontSize`);
    const before = await fontSize();
    await desktop.key('Down', 'Down', 'Down', 'Down', 'Down', 'Down');
    for (let i = 0; i < 3; i++) await desktop.key('ctrl+equal');
    await waitFor(async () => parseFloat(await fontSize()) >= parseFloat(before) + 3, { what: 'the larger text' });
    // Nothing else moves meanwhile: no key, no scrolling.
    await sleep(500);
    const offsets = await app.exec(`
      const editor = document.querySelector('.cm-editor:not([hidden])');
      const view = window.__tolvaneTest.editorView(editor);
      const numbers = [...editor.querySelectorAll('.cm-lineNumbers .cm-gutterElement')].filter(
        (g) => /^[0-9]+$/.test(g.textContent) && g.style.visibility !== 'hidden');
      const lineTop = (n) => {
        const { node } = view.domAtPos(view.state.doc.line(n).from);
        const el = node.nodeType === 1 ? node : node.parentElement;
        return el.closest('.cm-line')?.getBoundingClientRect().top ?? NaN;
      };
      const misplaced = numbers
        .map((g) => ({ n: Number(g.textContent), off: Math.round(g.getBoundingClientRect().top - lineTop(Number(g.textContent))) }))
        .filter((x) => !(Math.abs(x.off) <= 2));
      const caretLine = view.state.doc.lineAt(view.state.selection.main.head).number;
      const active = editor.querySelector('.cm-activeLineGutter');
      return { count: numbers.length, misplaced, caretLine, active: active ? Number(active.textContent) : null,
        activeOff: active ? Math.round(active.getBoundingClientRect().top - lineTop(caretLine)) : null };`);
    assert.ok(offsets.count >= 5, `only ${offsets.count} line numbers drawn`);
    assert.deepEqual(offsets.misplaced, []);
    assert.equal(offsets.active, offsets.caretLine);
    assert.ok(Math.abs(offsets.activeOff) <= 2, `the active number is ${offsets.activeOff}px off its line`);
  } finally {
    await stopApp(ctx);
  }
});
