// The store file on the real editor: damaged in several ways before a start
// (moved aside, told with its path, what is intact in it kept and offered),
// in a folder where it cannot be moved (never written over), and shared by
// two running instances that change it in turn (neither erases the other).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, readdirSync } from 'node:fs';
import { chmod, mkdir, readFile, truncate, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { artifacts, attachDesktop, editorText, launch, makeSandbox, waitFor, waitTabs } from './support/app.mjs';
import { answerRecovery, recoveryQuestion, storeFile } from './support/recovery.mjs';

const draft = 'Draft kept through the damage';
const STORE = {
  prefs: { theme: 'ink', fontSize: 18 },
  'snap:0': { id: 'doc-1', path: null, name: 'Untitled', text: draft, mtimeMs: null, savedAt: 1000 },
  'snap:1': { id: 'doc-2', path: null, name: 'Untitled', text: 'Second draft', mtimeMs: null, savedAt: 2000 },
};

/** The notices on screen, as {title, lines}. */
function notices(app) {
  return app.exec(`return [...document.querySelectorAll('.ne-notice')].map((n) => ({
    title: n.querySelector('.ne-notice-title').textContent,
    lines: [...n.querySelectorAll('li')].map((li) => li.textContent),
  }))`);
}

async function waitNotice(app, pattern) {
  return waitFor(async () => (await notices(app)).find((n) => pattern.test(n.title)) ?? null, {
    what: `a notice ${pattern}`,
  });
}

const asides = (sandbox) => readdirSync(sandbox.dataDir).filter((n) => n.startsWith('prefs.json.damaged-'));

const fontSize = (app) =>
  app.exec(
    `return getComputedStyle(document.querySelector('.ne-editor-area')).getPropertyValue('--ne-editor-font-size').trim()`,
  );

test('a store with one byte flipped in a snapshot is moved aside and told; its settings and the intact snapshot come back', async () => {
  const sandbox = await makeSandbox('store-flipped');
  await mkdir(sandbox.dataDir, { recursive: true });
  const bytes = Buffer.from(JSON.stringify(STORE, null, 2));
  bytes[bytes.indexOf('Second draft')] ^= 0x80; // no longer UTF-8: the file does not parse
  await writeFile(sandbox.prefsFile, bytes);
  const app = await launch({ sandbox });
  try {
    const notice = await waitNotice(app, /could not be read/);
    const [aside] = asides(sandbox);
    assert.match(aside, /^prefs\.json\.damaged-\d{8}T\d{6}Z$/);
    assert.ok(notice.title.includes(sandbox.prefsFile), notice.title);
    assert.ok(notice.title.includes(`as ${aside} in the same folder`), notice.title);
    assert.deepEqual(notice.lines, ['Kept from it: the settings and recent files, one unsaved text.']);
    assert.deepEqual(await readFile(path.join(sandbox.dataDir, aside)), bytes, 'moved whole');
    // The settings in it apply.
    assert.equal(await app.exec('return document.documentElement.dataset.theme'), 'ink');
    assert.equal(await fontSize(app), '18px');
    execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'store-damaged-notice.png')]);

    // The intact snapshot is offered as any left-over snapshot is.
    await answerRecovery(await recoveryQuestion(), 'restore');
    await waitFor(async () => (await editorText(app)) === draft, { what: 'the restored draft' });

    // Dismissed, it is gone for good.
    await app.exec(`document.querySelector('.ne-notice-close').click()`);
    assert.deepEqual(await notices(app), []);
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

// More of what a store file can become, each told once with its path and
// moved aside whole; the snapshot in it comes back wherever it is intact.
test('truncated, empty, huge and unreadable stores are each moved aside and told, the intact snapshot offered', async () => {
  const whole = JSON.stringify(STORE, null, 2);
  const rows = [
    { what: 'truncated', bytes: whole.slice(0, whole.indexOf('Second') + 3), kept: /one unsaved text/, offered: true },
    { what: 'empty', bytes: '', reason: /it is empty/, kept: /^Nothing in it/ },
    {
      what: 'huge',
      bytes: whole.slice(0, -2),
      size: 200 * 1024 * 1024,
      reason: /larger than/,
      kept: /2 unsaved texts/,
      offered: true,
    },
    // An ordinary user, for whom a file of mode 000 cannot be opened.
    {
      what: 'unreadable',
      bytes: whole,
      mode: 0o000,
      reason: /Permission denied/,
      kept: /^Nothing in it/,
      unprivilegedUser: true,
    },
  ];
  for (const row of rows) {
    const sandbox = await makeSandbox(`store-${row.what}`);
    await mkdir(sandbox.dataDir, { recursive: true });
    await writeFile(sandbox.prefsFile, row.bytes);
    if (row.size) await truncate(sandbox.prefsFile, row.size);
    if (row.mode !== undefined) await chmod(sandbox.prefsFile, row.mode);
    const app = await launch({ sandbox, unprivilegedUser: row.unprivilegedUser });
    try {
      const notice = await waitNotice(app, /could not be read/);
      assert.ok(notice.title.includes(sandbox.prefsFile), `${row.what}: ${notice.title}`);
      if (row.reason) assert.match(notice.title, row.reason, row.what);
      assert.match(notice.lines[0], row.kept, row.what);
      const [aside] = asides(sandbox);
      assert.ok(notice.title.includes(aside), `${row.what}: ${notice.title}`);
      assert.equal(
        lstatSync(path.join(sandbox.dataDir, aside)).size,
        row.size ?? Buffer.byteLength(row.bytes),
        row.what,
      );
      if (row.offered) {
        await answerRecovery(await recoveryQuestion(), 'restore');
        await waitFor(async () => (await editorText(app)) !== null, { what: `${row.what}: a restored text` });
      }
      assert.equal((await notices(app)).length, 1, `${row.what}: told once`);
    } finally {
      await app.close();
      await sandbox.remove();
    }
  }
});

test("a FIFO in the store file's place neither blocks the start nor stops the settings from being stored", async () => {
  const sandbox = await makeSandbox('store-fifo');
  await mkdir(sandbox.dataDir, { recursive: true });
  execFileSync('mkfifo', [sandbox.prefsFile]);
  const app = await launch({ sandbox });
  try {
    const notice = await waitNotice(app, /not a regular file/);
    assert.deepEqual(notice.lines, ['Nothing in it could be read.']);
    const [aside] = asides(sandbox);
    assert.ok(lstatSync(path.join(sandbox.dataDir, aside)).isFIFO(), 'the FIFO itself, moved');
    const desktop = await attachDesktop(app);
    await desktop.key('ctrl+minus');
    await waitFor(async () => (await storeFile(sandbox)).prefs?.fontSize === 14, { what: 'the size stored' });
    assert.ok(lstatSync(sandbox.prefsFile).isFile());
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

test("a folder in the store file's place that cannot be moved is never written over, and the user is told", async () => {
  const sandbox = await makeSandbox('store-folder');
  await mkdir(sandbox.prefsFile, { recursive: true });
  await writeFile(path.join(sandbox.prefsFile, 'inside.txt'), 'keep');
  await chmod(sandbox.dataDir, 0o555);
  const app = await launch({ sandbox, unprivilegedUser: true });
  try {
    const notice = await waitNotice(app, /could not be moved aside/);
    assert.match(notice.title, /it is a folder/);
    assert.match(notice.title, /Nothing will be written over it/);
    const desktop = await attachDesktop(app);
    await desktop.key('ctrl+minus');
    await waitFor(async () => (await fontSize(app)) === '14px', { what: 'the smaller size' });
    // Still only the folder, untouched.
    assert.deepEqual(readdirSync(sandbox.dataDir), ['prefs.json']);
    assert.equal(await readFile(path.join(sandbox.prefsFile, 'inside.txt'), 'utf8'), 'keep');
    assert.equal((await notices(app)).length, 1, 'told once');
  } finally {
    await app.close();
    await sandbox.remove();
  }
});

// Two logins of one user: one home, two editors. Each writes only what it
// changed, onto the file as the other left it.
test('two instances on one data folder keep what each of them stored', async () => {
  const sandbox = await makeSandbox('store-two');
  const notes = path.join(sandbox.files, 'notes.md');
  await writeFile(notes, '# Notes\n');
  const first = await launch({ sandbox });
  let second;
  try {
    const firstDesktop = await attachDesktop(first);
    second = await launch({ sandbox, args: [notes] });
    const secondDesktop = await attachDesktop(second, { besides: [firstDesktop.main] });
    await waitTabs(second, ['>notes.md']);
    await waitFor(async () => (await storeFile(sandbox)).session?.files?.[0]?.path === notes, {
      what: "the second's session",
    });

    // The first changes a setting, then the second its session.
    await firstDesktop.key('ctrl+minus');
    await waitFor(async () => (await storeFile(sandbox)).prefs?.fontSize === 14, { what: "the first's size" });
    await secondDesktop.key('ctrl+3');
    await waitFor(async () => (await storeFile(sandbox)).session?.mode === 'read', { what: "the second's mode" });

    const stored = await storeFile(sandbox);
    assert.equal(stored.prefs.fontSize, 14, "the first's setting survived the second's write");
    assert.deepEqual(
      stored.session.files.map((f) => f.path),
      [notes],
    );
  } finally {
    await second?.close();
    await first.close();
    await sandbox.remove();
  }
});
