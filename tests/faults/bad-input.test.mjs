// Bad input to opening, against the real editor: files that are not text,
// broken encodings, the size limits (100 MB refused, 50 MB read-only, 2 Mi
// characters without live preview), empty and mark-only files, and things
// that are not files at all (a FIFO, a device).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { openSync, writeSync, closeSync } from 'node:fs';
import { writeFile, truncate, stat } from 'node:fs/promises';
import path from 'node:path';
import { launch, makeSandbox, waitFor, withTimeout } from '../e2e/support/app.mjs';
import {
  report,
  openInPage,
  runCommand,
  waitForToast,
  dismissToast,
  waitForActiveTab,
  activeEditorState,
} from './support.mjs';
import { alive } from '../e2e/support/process.mjs';

const BINARY = 'file contains NUL bytes, refusing to open it as text';
const PGDUMP =
  'this is a PostgreSQL custom-format dump, not plain SQL. Export it with pg_dump --format=plain and open that file';
const NOT_TEXT = 'file is not valid UTF-8 or UTF-16 text';
const TOO_LARGE = 'document is over the 100 MB limit';
const LIMIT = 104857600;
const READ_ONLY_LIMIT = 52428800;
const LIVE_LIMIT = 2097152;

let app;
let files;
before(async () => {
  app = await launch({ sandbox: await makeSandbox('tolvane-input') });
  files = app.sandbox.files;
});
after(async () => {
  await app?.close();
  await app?.sandbox.remove();
});

const bytes = (...parts) =>
  Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p, 'latin1') : Buffer.from(p))));
const withNulAt = (n, at) => {
  const b = Buffer.alloc(n, 'a');
  b[at] = 0;
  return b;
};
const read = (p) => app.call('read_document', { path: p });
const text = (content, encoding, eol, size) => ({ content, encoding, eol, size });

test('read_document refuses what is not text and reads the edge forms exactly', async () => {
  const cases = [
    ['an ELF header', bytes([0x7f, 0x45, 0x4c, 0x46, 2, 1, 1, 0, 0, 0]), BINARY],
    ['NUL at 8191', withNulAt(9000, 8191), BINARY],
    ['first NUL at 8192', withNulAt(8193, 8192), text(`${'a'.repeat(8192)}\0`, 'utf-8', 'lf', 8193)],
    ['mark, then NUL at 8193 of the file', bytes([0xef, 0xbb, 0xbf], withNulAt(8300, 8190)), BINARY],
    ['a PGDMP dump', bytes('PGDMP\x01\x0e\x00\x04\x08\x01\x01\x01'), PGDUMP],
    ['PGDMP before plain text', bytes('PGDMP and then text\n'), PGDUMP],
    ['PGDM alone', bytes('PGDM'), text('PGDM', 'utf-8', 'lf', 4)],
    // Not UTF-8, no mark: read in the legacy encoding a person would name;
    // "café" reads so in several, and the desktop here writes Windows-1252.
    ['Latin-1 bytes', bytes('caf\xe9\n'), text('caf\u00e9\n', 'windows-1252', 'lf', 5)],
    ['an overlong slash', bytes('a\xc0\xafb'), text('a\u00c0\u00afb', 'windows-1252', 'lf', 4)],
    ['a surrogate in UTF-8', bytes('\xed\xa0\x80'), text('\u00ed\u00a0\u20ac', 'windows-1252', 'lf', 3)],
    ['a sequence cut at the end', bytes('euro \xe2\x82'), text('euro \u00e2\u201a', 'windows-1252', 'lf', 7)],
    ['invalid UTF-8 after a mark', bytes([0xef, 0xbb, 0xbf], 'ok \xff'), NOT_TEXT],
    ['UTF-16LE of odd length', bytes([0xff, 0xfe, 0x61, 0x00, 0x62]), NOT_TEXT],
    ['UTF-16BE of odd length', bytes([0xfe, 0xff, 0x00, 0x61, 0x00]), NOT_TEXT],
    ['UTF-16LE lone high surrogate', bytes([0xff, 0xfe, 0x00, 0xd8, 0x61, 0x00]), NOT_TEXT],
    ['UTF-16LE high surrogate at the end', bytes([0xff, 0xfe, 0x61, 0x00, 0x3d, 0xd8]), NOT_TEXT],
    ['UTF-16BE lone low surrogate', bytes([0xfe, 0xff, 0xdc, 0x00, 0x00, 0x61]), NOT_TEXT],
    [
      'UTF-16LE pair and NUL',
      bytes([0xff, 0xfe, 0x3d, 0xd8, 0x00, 0xde, 0x00, 0x00]),
      text('\u{1f600}\0', 'utf-16le', 'lf', 8),
    ],
    ['empty', bytes(), text('', 'utf-8', 'lf', 0)],
    ['UTF-8 mark only', bytes([0xef, 0xbb, 0xbf]), text('', 'utf-8-bom', 'lf', 3)],
    ['UTF-16LE mark only', bytes([0xff, 0xfe]), text('', 'utf-16le', 'lf', 2)],
    ['UTF-16BE mark only', bytes([0xfe, 0xff]), text('', 'utf-16be', 'lf', 2)],
    ['lone CRs', bytes('a\rb\r'), text('a\nb\n', 'utf-8', 'crlf', 4)],
  ];
  let refused = 0;
  for (const [name, content, expected] of cases) {
    const file = path.join(files, `case-${name.replace(/\W+/g, '-')}`);
    await writeFile(file, content);
    const r = await read(file);
    if (typeof expected === 'string') {
      assert.deepEqual(r, { ok: false, error: expected, type: 'string' }, name);
      refused++;
    } else {
      assert.equal(r.ok, true, `${name}: ${r.error}`);
      const { content: c, encoding, eol, size } = r.value;
      assert.deepEqual({ content: c, encoding, eol, size }, expected, name);
    }
  }
  report(
    `bad input: ${cases.length} byte forms, ${refused} refused with their own text, ${cases.length - refused} read exactly`,
  );
});

test('the 100 MB limit: 104857600 bytes are read, 104857601 are refused unread', async () => {
  // Sparse files of zeros: the one at the limit is read whole and then
  // refused for its NUL bytes, which shows that it passed the size check.
  const at = path.join(files, 'at-100mb.txt');
  const over = path.join(files, 'over-100mb.txt');
  await writeFile(at, '');
  await truncate(at, LIMIT);
  await writeFile(over, '');
  await truncate(over, LIMIT + 1);
  assert.deepEqual(await read(at), { ok: false, error: BINARY, type: 'string' });
  assert.deepEqual(await read(over), { ok: false, error: TOO_LARGE, type: 'string' });
  report('size limit: 104857600 bytes read (then refused as binary), 104857601 refused as over the 100 MB limit');
});

test('a FIFO, a device and a fed FIFO are refused at once; the window keeps answering', async () => {
  const fifo = path.join(files, 'pipe.txt');
  execFileSync('mkfifo', [fifo]);
  const fed = path.join(files, 'fed.txt');
  execFileSync('mkfifo', [fed]);
  // More than 100 MB waiting to be read: a host that opened and read it
  // would hang on the writer or read past the limit.
  const writer = spawn('dd', ['if=/dev/zero', `of=${fed}`, 'bs=1M', 'count=110'], { stdio: 'ignore' });
  try {
    const timings = [];
    for (const p of [fifo, '/dev/zero', '/dev/null', fed]) {
      const t0 = performance.now();
      const r = await withTimeout(read(p), 30000, `read_document ${p}`);
      timings.push(`${path.basename(p)} ${(performance.now() - t0).toFixed(0)} ms`);
      assert.equal(r.ok, false, p);
      assert.match(r.error, /^file error: /, p);
    }
    // The writer is still waiting for a reader: the host never opened the FIFO.
    assert.ok(alive(writer.pid), 'nobody read the fed FIFO');
    assert.equal(await app.invoke('window.title'), 'Tolvane');
    const r = await read(fifo);
    report(`FIFO and devices: refused with "${r.error}" (${timings.join(', ')}); the fed FIFO was never opened`);

    // Through the page's own open flow, with the wrapping text.
    await dismissToast(app);
    await openInPage(app, fifo);
    await waitForToast(app, `Could not open pipe.txt: ${r.error}`);
  } finally {
    writer.kill('SIGKILL');
  }
});

// A text of exactly n bytes of ASCII lines.
async function textFile(name, n) {
  const file = path.join(files, name);
  const line = `${'0123456789abcdef'.repeat(4).slice(0, 63)}\n`;
  const fd = openSync(file, 'w');
  const block = Buffer.from(line.repeat(16384)); // 1 MiB
  let left = n;
  while (left > 0) {
    const part = Math.min(left, block.length);
    writeSync(fd, block, 0, part);
    left -= part;
  }
  closeSync(fd);
  return file;
}

test('the 50 MB read-only limit through the page: 52428800 bytes editable, 52428801 read-only', async () => {
  const badge = () => app.exec('const b = document.querySelector(".ne-readonly"); return b ? !b.hidden : null;');
  const outcomes = [];
  for (const [name, size, readOnly] of [
    ['at-50mb.txt', READ_ONLY_LIMIT, false],
    ['over-50mb.txt', READ_ONLY_LIMIT + 1, true],
  ]) {
    const file = await textFile(name, size);
    const before = (await stat(file)).mtimeMs;
    await dismissToast(app);
    await openInPage(app, file);
    await waitForActiveTab(app, name, 120000);
    const editor = await waitFor(
      async () => {
        const s = await activeEditorState(app, 0);
        return s && s.length === size ? s : null;
      },
      { timeout: 60000, what: `${name} in the editor` },
    );
    assert.equal(editor.editable, !readOnly, `${name} editable`);
    assert.equal(await badge(), readOnly, `${name} badge`);
    if (readOnly) {
      await waitForToast(app, 'Read-only: this file is over 50 MB');
      // Saving a read-only document only says so.
      await dismissToast(app);
      await runCommand(app, 'file.save');
      await waitForToast(app, 'Read-only: this file is over 50 MB');
      assert.equal((await stat(file)).mtimeMs, before);
    }
    outcomes.push(`${size} ${readOnly ? 'read-only with badge' : 'editable, no badge'}`);
    await runCommand(app, 'file.close');
    await waitFor(async () => (await app.exec('return document.querySelectorAll(".ne-tab").length')) === 0, {
      what: `${name} closed`,
    });
  }
  report(`read-only limit: ${outcomes.join('; ')}`);
});

test('live preview: 2097152 characters go live, 2097153 stay in source with the warning', async () => {
  const mode = () => app.exec('return document.querySelector(".ne-shell").dataset.mode');
  const md = async (name, n) => {
    const file = path.join(files, name);
    const para = 'Some *emphasis* and `code` in a paragraph.\n\n';
    const body = para.repeat(Math.ceil(n / para.length)).slice(0, n - 2);
    await writeFile(file, `# ${body}`.slice(0, n));
    return file;
  };
  const small = await md('at-live-limit.md', LIVE_LIMIT);
  const large = await md('over-live-limit.md', LIVE_LIMIT + 1);

  await openInPage(app, small);
  await waitForActiveTab(app, 'at-live-limit.md');
  await runCommand(app, 'mode.live');
  await waitFor(async () => (await mode()) === 'live', { what: 'live mode' });
  assert.equal((await activeEditorState(app, 0)).length, LIVE_LIMIT);

  // Opening the larger one while live: it shows in source, with the warning.
  await dismissToast(app);
  await openInPage(app, large);
  await waitForActiveTab(app, 'over-live-limit.md');
  await waitForToast(app, 'File too large for Live mode');
  assert.equal(await mode(), 'source');
  assert.equal((await activeEditorState(app, 0)).length, LIVE_LIMIT + 1);
  // Asking for live again says so again and keeps source.
  await dismissToast(app);
  await runCommand(app, 'mode.live');
  await waitForToast(app, 'File too large for Live mode');
  assert.equal(await mode(), 'source');
  report(
    'live preview limit: 2097152 characters shown live; 2097153 kept in source with "File too large for Live mode"',
  );
});

test('a file that is not text, through the page: "Could not open …" and no tab', async () => {
  const file = path.join(files, 'data.txt');
  await writeFile(file, bytes([0x41, 0x00, 0x42]));
  const tabs = () => app.exec('return [...document.querySelectorAll(".ne-tab-label")].map((t) => t.textContent)');
  const before = await tabs();
  await dismissToast(app);
  await openInPage(app, file);
  await waitForToast(app, `Could not open data.txt: ${BINARY}`);
  assert.deepEqual(await tabs(), before);
});
