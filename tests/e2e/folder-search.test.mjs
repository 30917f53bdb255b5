// Find in folder in the real editor under Xvfb, with real keys and real
// files: Ctrl+Shift+F, a typed query found in a Latin-1 file, a UTF-16 file
// and an open document's unsaved text (not its file's), the binary file and
// the ignored folder left out, Enter opening a result at its match, and
// Escape stopping a long search.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { clickElement, editorText, makeSandbox, sleep, story, waitFor, waitTabs, xdotool } from './support/app.mjs';

const latin1 = (text) => Buffer.from(text, 'latin1');
const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);

/** The results as "file: line|marked" rows, in the panel's order. */
const results = (app) =>
  app.exec(`return [...document.querySelectorAll('.ne-search-file')].flatMap((f) =>
    [...f.querySelectorAll('.ne-search-hit')].map((h) =>
      f.querySelector('.ne-search-name').firstChild.textContent + ': ' +
      h.querySelector('.ne-search-number').textContent + '|' +
      [...h.querySelectorAll('.ne-search-line mark')].map((m) => m.textContent).join(',')));`);
const summary = (app) => app.exec(`return document.querySelector('.ne-search-summary')?.textContent ?? ''`);

async function project(sandbox) {
  const root = path.join(sandbox.files, 'proj');
  const put = async (rel, bytes) => {
    await mkdir(path.dirname(path.join(root, rel)), { recursive: true });
    await writeFile(path.join(root, rel), bytes);
  };
  await put('.gitignore', 'build/\n');
  await put('latin1.txt', latin1('Recette\nune crème brûlée\nfin\n'));
  await put('utf16.txt', utf16('line one\r\nla crème du jour\r\n'));
  await put('notes.md', '# Notes\nnothing yet\n');
  await put('picture.bin', Buffer.concat([Buffer.from('crème'), Buffer.alloc(16)]));
  await put('build/out.txt', 'crème\n');
  // Lines a backtracking regular expression takes long over (each file up to
  // its time budget, a few files at a time), for Escape.
  for (let i = 0; i < 24; i++) await put(`slow/s${i}.txt`, `${'a'.repeat(28)}\n`.repeat(100));
  return root;
}

story(
  'find in folder: decoded files and unsaved text found, Enter opens at the match, Escape stops',
  async () => {
    const sandbox = await makeSandbox('tolvane-folder-search');
    await project(sandbox);
    return { sandbox, args: ['proj', 'proj/notes.md'] };
  },
  async ({ app, desktop }) => {
    await waitTabs(app, ['>notes.md'], 'the note open');
    // Unsaved text: typed at the end of the note, not on disk.
    await clickElement(app, desktop, '.cm-editor:not([hidden]) .cm-content');
    await desktop.key('ctrl+End');
    xdotool('type', '--delay', '30', 'crème fraîche');
    await waitFor(async () => (await editorText(app)).endsWith('crème fraîche'), { what: 'the typed text' });

    await desktop.key('ctrl+shift+f');
    await waitFor(() => app.exec(`return document.activeElement?.classList.contains('ne-search-query')`), {
      what: 'the query has the keyboard',
    });
    xdotool('type', '--delay', '30', 'crème');
    await desktop.key('Return');
    await waitFor(
      async () => /3 matches in 3 files/.test(await summary(app)) && /1 binary file skipped/.test(await summary(app)),
      {
        what: 'the search done',
      },
    );
    const rows = await results(app);
    assert.deepEqual([...rows].sort(), ['latin1.txt: 2|crème', 'notes.md: 3|crème', 'utf16.txt: 2|crème']);
    assert.equal(rows[0], 'notes.md: 3|crème', 'unsaved text comes first');
    const context = await app.exec(
      `return [...document.querySelectorAll('.ne-search-file[data-path$="latin1.txt"] .ne-search-context')].map((c) => c.textContent)`,
    );
    assert.deepEqual(context, ['Recette', 'fin']);

    // Down from the query to the UTF-16 file's result, then Enter.
    const downs = rows.indexOf('utf16.txt: 2|crème') + 1;
    for (let i = 0; i < downs; i++) await desktop.key('Down');
    await desktop.key('Return');
    await waitTabs(app, ['notes.md*', '>utf16.txt'], 'the UTF-16 file opened');
    await waitFor(
      () =>
        app.exec(`const el = document.querySelector('.cm-editor:not([hidden]) .cm-content');
          const view = window.__tolvaneTest.editorView(el);
          const s = view.state.selection.main;
          return view.state.doc.lineAt(s.from).number === 2 && view.state.sliceDoc(s.from, s.to) === 'crème';`),
      { what: 'the match selected' },
    );

    // A regular expression that backtracks for seconds on every line; Escape stops it.
    await desktop.key('ctrl+shift+f');
    await sleep(200);
    xdotool('type', '--delay', '20', '(a|aa)+b');
    await clickElement(app, desktop, '.ne-search-toggle[aria-label="Regular expression"]');
    await waitFor(async () => /Searching/.test(await summary(app)), { what: 'the slow search running' });
    await clickElement(app, desktop, '.ne-search-query');
    await desktop.key('Escape');
    await waitFor(async () => /stopped/.test(await summary(app)), { what: 'the search stopped', timeout: 5000 });
    assert.deepEqual(await results(app), []);
  },
);
