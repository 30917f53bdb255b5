// The last session on the real editor: files opened from the command line,
// a mode and cursors set with real keys, Ctrl+Q through the X server, two of
// the files deleted, and a start without files that brings the rest back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmod, mkdir, rm, symlink, truncate, writeFile } from 'node:fs/promises';
import path from 'node:path';
import {
  artifacts,
  attachDesktop,
  launch,
  makeSandbox,
  recordToasts,
  sleep,
  tabs,
  waitFor,
  waitTabs,
  xdotool,
} from './support/app.mjs';
import { crash } from './support/process.mjs';
import { answerRecovery, recoveryQuestion, storeFile, waitForSnapshots } from './support/recovery.mjs';

const shots = path.join(artifacts, 'session');
const lines = (n, make) => Array.from({ length: n }, (_, i) => make(i + 1)).join('\n') + '\n';

const FILES = {
  'guide.md': lines(120, (i) => (i % 10 === 1 ? `## Part ${i}` : `Line ${i} of the guide.`)),
  'old.md': '# Old\n',
  'tool.py': lines(150, (i) => `value_${i} = ${i}`),
  'older.txt': 'older\n',
  'notes.txt': lines(40, (i) => `note ${i}`),
};

/** The notices on screen, as {title, lines}. */
function notices(app) {
  return app.exec(`return [...document.querySelectorAll('.ne-notice')].map((n) => ({
    title: n.querySelector('.ne-notice-title').textContent,
    lines: [...n.querySelectorAll('li')].map((li) => li.textContent),
  }))`);
}

/** What the window shows: effective mode, the shown editor's cursor line and column, and the top line in view. */
function shown(app) {
  return app.exec(`
    const seg = document.querySelector('.ne-mode-seg[aria-pressed="true"]');
    const modeShown = !document.querySelector('.ne-mode')?.hidden;
    const el = document.querySelector('.cm-editor:not([hidden]) .cm-content');
    const scroller = document.querySelector('.ne-read-scroller');
    const reading = !scroller.hidden;
    const active = document.querySelector('.ne-tab[data-active="true"]');
    const id = active?.dataset.id;
    // The editor of the active tab, shown or not.
    const editors = [...document.querySelectorAll('.cm-editor')].map((e) => window.__tolvaneTest.editorView(e));
    const view = reading
      ? editors.find((v) => v && v.dom.hidden && v.state.doc.toString().startsWith('## Part 1'))
      : el && window.__tolvaneTest.editorView(el);
    const head = view.state.selection.main.head;
    const line = view.state.doc.lineAt(head);
    let top;
    if (reading) {
      const edge = scroller.getBoundingClientRect().top;
      let best = null;
      for (const b of scroller.querySelectorAll('[data-line]')) {
        const d = Math.abs(b.getBoundingClientRect().top - edge);
        if (!best || d < best.d) best = { d, line: Number(b.dataset.line) };
      }
      top = best?.line ?? null;
    } else {
      const rect = view.scrollDOM.getBoundingClientRect();
      top = view.state.doc.lineAt(view.lineBlockAtHeight(rect.top - view.documentTop + 1).from).number;
    }
    return { mode: modeShown ? seg?.dataset.mode : 'source', line: line.number, col: head - line.from + 1, top };`);
}

test('quitting with files open and starting again without files brings them back; gone files are one notice; turned off, the recents screen comes instead', async () => {
  await mkdir(shots, { recursive: true });
  const sandbox = await makeSandbox('tolvane-session');
  const file = (name) => path.join(sandbox.files, name);
  for (const [name, text] of Object.entries(FILES)) await writeFile(file(name), text);
  let app = await launch({ sandbox, args: Object.keys(FILES).map(file) });
  try {
    let desktop = await attachDesktop(app);
    await waitTabs(app, ['guide.md', 'old.md', 'tool.py', 'older.txt', '>notes.txt']);

    // tool.py: the cursor 90 lines down and 3 along, which scrolls the view.
    await desktop.key('alt+3', 'ctrl+Home');
    pressRepeatedly(desktop, 'Down', 90);
    await desktop.key('Right', 'Right', 'Right');
    await waitTabs(app, ['guide.md', 'old.md', '>tool.py', 'older.txt', 'notes.txt']);
    // The keys reach the page a moment after xdotool returns.
    await waitFor(
      async () => {
        const now = await shown(app);
        return now.line === 91 && now.col === 4;
      },
      { what: 'the cursor at line 91, column 4' },
    );
    await sleep(300);
    const toolBefore = await shown(app);
    assert.ok(toolBefore.top > 40, `tool.py scrolled (top line ${toolBefore.top})`);

    // guide.md: the cursor on line 31, then Read, scrolled further with Page Down.
    await desktop.key('alt+1', 'ctrl+Home');
    pressRepeatedly(desktop, 'Down', 30);
    await waitFor(async () => (await shown(app)).line === 31, { what: 'the cursor at line 31' });
    await desktop.key('ctrl+3');
    await waitFor(async () => (await shown(app)).mode === 'read', { what: 'Read' });
    await waitFor(() => app.exec('return !!document.querySelector(".ne-read-scroller:not([hidden]) [data-line]")'), {
      what: 'the article',
    });
    await desktop.key('Next', 'Next');
    await sleep(300);
    const guideBefore = await shown(app);
    assert.equal(guideBefore.line, 31);
    assert.ok(guideBefore.top > 31, `the article scrolled past the cursor (top line ${guideBefore.top})`);

    // Quit as the user does; nothing is unsaved, so nothing is asked.
    await desktop.key('ctrl+q');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit' });
    await app.close();

    await rm(file('old.md'));
    await rm(file('older.txt'));

    app = await launch({ sandbox });
    await recordToasts(app);
    desktop = await attachDesktop(app);
    await waitTabs(app, ['>guide.md', 'tool.py', 'notes.txt']);
    // One notice for both gone files, each named.
    const gone = await waitFor(async () => (await notices(app))[0] ?? null, {
      what: 'the notice about the gone files',
    });
    assert.deepEqual(gone, {
      title: '2 files of the last session were not reopened:',
      lines: ['old.md: the file is gone', 'older.txt: the file is gone'],
    });
    execFileSync('import', ['-silent', '-window', 'root', path.join(shots, 'restored-night.png')]);

    await waitFor(async () => (await shown(app)).mode === 'read', { what: 'Read again' });
    await sleep(300);
    const guideAfter = await shown(app);
    assert.equal(guideAfter.line, 31);
    assert.ok(Math.abs(guideAfter.top - guideBefore.top) <= 2, `article top ${guideAfter.top}, was ${guideBefore.top}`);

    await desktop.key('alt+2');
    await waitTabs(app, ['guide.md', '>tool.py', 'notes.txt']);
    await sleep(300);
    const toolAfter = await shown(app);
    assert.deepEqual(
      { mode: toolAfter.mode, line: toolAfter.line, col: toolAfter.col, top: toolAfter.top },
      { mode: 'source', line: 91, col: 4, top: toolBefore.top },
    );
    // The cursor keeps working where it came back.
    await desktop.key('Down');
    await waitFor(async () => (await shown(app)).line === 92, { what: 'the cursor to move on' });
    assert.equal((await notices(app)).length, 1);
    assert.deepEqual(await tabs(app), ['guide.md', '>tool.py', 'notes.txt']);
    await app.invoke('event.emit', { event: 'ne:menu', payload: 'theme.set:ink' });
    await desktop.key('alt+1');
    await sleep(500);
    execFileSync('import', ['-silent', '-window', 'root', path.join(shots, 'restored-ink.png')]);

    // Turned off from the palette: the next start shows the recents screen.
    await desktop.key('ctrl+k');
    await waitFor(() => app.exec('return !document.querySelector(".ne-palette-overlay").hidden'), {
      what: 'the palette',
    });
    xdotool('type', '--delay', '30', 'reopening files');
    await sleep(200);
    await desktop.key('Return');
    await waitFor(() => app.exec('return window.__toasts.includes("The next start begins with no files open")'), {
      what: 'the toast saying so',
    });
    await desktop.key('ctrl+q');
    await waitFor(() => !desktop.running(), { what: 'the editor to exit again' });
    await app.close();
    app = await launch({ sandbox });
    await attachDesktop(app);
    await sleep(1500);
    assert.deepEqual(await tabs(app), []);
    assert.equal(await app.exec('return document.querySelector(".ne-shell").dataset.view'), 'empty');
    const recents = await app.exec(`return [...document.querySelectorAll('.ne-recent')].map((b) => b.title)`);
    assert.ok(recents.includes(file('guide.md')), 'the recents screen lists the files');
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

/** A key pressed a number of times, as typed, to the main window. */
function pressRepeatedly(desktop, key, times) {
  desktop.focusMain();
  xdotool('key', '--repeat', String(times), '--delay', '15', key);
}

test('after a kill the session comes back beside the recovery, each file once: Restore gives its recovered copy, Discard the file', async () => {
  for (const answer of ['restore', 'discard']) {
    const sandbox = await makeSandbox(`tolvane-session-${answer}`);
    const file = (name) => path.join(sandbox.files, name);
    await writeFile(file('plan.md'), '# Plan\n');
    await writeFile(file('tool.py'), 'value = 1\n');
    let app = await launch({ sandbox, args: [file('plan.md'), file('tool.py')] });
    try {
      const desktop = await attachDesktop(app);
      await waitTabs(app, ['plan.md', '>tool.py']);
      await desktop.key('ctrl+End');
      xdotool('type', '--delay', '30', 'more = 2');
      await waitTabs(app, ['plan.md', '>tool.py*']);
      // The unsaved text in its snapshot, and the session written as it changed.
      await waitForSnapshots(sandbox, (s) => s.some((snap) => snap.text === 'value = 1\nmore = 2'));
      await waitFor(async () => (await storeFile(sandbox)).session?.files?.length === 2, { what: 'the session' });
      await crash(app);

      app = await launch({ sandbox });
      await answerRecovery(await recoveryQuestion(), answer);
      const expected = answer === 'restore' ? ['plan.md', '>tool.py*'] : ['plan.md', '>tool.py'];
      await waitTabs(app, expected, `${answer}: the tabs`);
      await sleep(1000);
      assert.deepEqual(await tabs(app), expected, `${answer}: nothing opened twice`);
    } finally {
      await app.close();
      await sandbox.remove();
    }
  }
});

// The files of a session that no longer open, each for its own reason, run
// as an ordinary user (root would read the unreadable file): one notice
// lists them all, in the session's order, and the file that opens does.
test('several files of the session that fail to reopen are listed in one notice, each with its reason', async () => {
  const sandbox = await makeSandbox('tolvane-session-failures');
  const file = (name) => path.join(sandbox.files, name);
  await writeFile(file('good.md'), '# Good\n');
  await writeFile(file('binary.txt'), Buffer.from([0x7f, 0x45, 0x4c, 0x46, 0, 0, 0, 1, 2, 0, 0, 0]));
  await writeFile(file('big.txt'), 'x');
  await truncate(file('big.txt'), 101 * 1024 * 1024);
  execFileSync('mkfifo', [file('pipe.txt')]);
  await writeFile(file('secret.md'), 'hidden\n');
  await chmod(file('secret.md'), 0o000);
  await symlink(file('secret.md'), file('link.md'));
  const names = ['binary.txt', 'big.txt', 'pipe.txt', 'link.md', 'gone.md', 'good.md'];
  await mkdir(sandbox.dataDir, { recursive: true });
  const session = {
    files: names.map((n) => ({ path: file(n), anchor: 0, head: 0, top: 1 })),
    active: 5,
    mode: 'source',
  };
  await writeFile(sandbox.prefsFile, JSON.stringify({ session }, null, 2));

  const app = await launch({ sandbox, unprivilegedUser: true });
  try {
    await waitTabs(app, ['>good.md']);
    const [notice] = await waitFor(async () => ((await notices(app)).length > 0 ? notices(app) : null), {
      what: 'the notice',
    });
    assert.equal(notice.title, '5 files of the last session were not reopened:');
    const reasons = [
      /^(Could not open )?binary\.txt(: | isn't).*(NUL|text or code)/,
      /^Could not open big\.txt: .*100 MB/,
      /^Could not open pipe\.txt: .*not a regular file/,
      /^Could not open link\.md: .*Permission denied/,
      /^gone\.md: the file is gone$/,
    ];
    assert.equal(notice.lines.length, reasons.length, notice.lines.join('\n'));
    notice.lines.forEach((line, i) => assert.match(line, reasons[i]));
    await sleep(500);
    assert.equal((await notices(app)).length, 1, 'one notice, not one each');
    execFileSync('import', ['-silent', '-window', 'root', path.join(shots, 'failures-notice.png')]);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});
