// The real host: window, first paint, the bridge's commands and refusals,
// files through read_document/write_document, and the second launch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFile, writeFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { mkdir } from 'node:fs/promises';
import {
  launch,
  makeSandbox,
  binary,
  waitFor,
  artifacts,
  root,
  sleep,
  editorText,
  typeInEditor,
  waitTabs,
  screenPixel,
  windowOrigin,
} from './support/app.mjs';

let app;
before(async () => {
  app = await launch();
});
after(async () => {
  await app?.close();
  await app?.sandbox.remove();
});

test('the window opens at 900x640 and paints the dark background', async () => {
  const size = await app.invoke('window.innerSize');
  assert.deepEqual(size, { width: 900, height: 640 });
  assert.equal(await app.invoke('window.title'), 'Tolvane');
  // Find the window on the X screen and sample a point inside it, below the menu bar.
  const id = execFileSync('xdotool', ['search', '--sync', '--name', '^Tolvane$']).toString().trim().split('\n')[0];
  const { x, y } = windowOrigin(id);
  execFileSync('import', ['-silent', '-window', 'root', path.join(artifacts, 'host-window.png')]);
  assert.equal(screenPixel(x + 450, y + 600), '#15171c');
});

test('the page reads and writes a real file through the bridge', async () => {
  const file = path.join(app.sandbox.files, 'notes.md');
  await writeFile(file, Buffer.from('\ufeffone\r\ntwo\r\n', 'utf8'));
  const read = await app.invoke('read_document', { path: file });
  assert.equal(read.content, 'one\ntwo\n');
  assert.equal(read.encoding, 'utf-8-bom');
  assert.equal(read.eol, 'crlf');
  assert.equal(read.size, 13);
  assert.equal(read.mtimeMs, Math.trunc((await stat(file)).mtimeMs));

  const written = await app.invoke('write_document', {
    path: file,
    content: 'three\nä\n',
    encoding: 'utf-16le',
    eol: 'crlf',
  });
  assert.equal(typeof written.mtimeMs, 'number');
  // The file as written, for the next save to expect.
  const now = await stat(file);
  assert.deepEqual(written, { mtimeMs: Math.trunc(now.mtimeMs), dev: now.dev, ino: now.ino, size: now.size });
  assert.deepEqual(await readFile(file), Buffer.from('\ufeffthree\r\nä\r\n', 'utf16le'));

  const st = await app.invoke('stat_document', { path: path.join(app.sandbox.files, 'missing.md') });
  assert.deepEqual(st, { exists: false, mtimeMs: null, size: null, dev: null, ino: null });
  assert.deepEqual(await app.invoke('picked_name', { uri: 'content://x/y' }), { name: null, mimeType: null });
});

test("document failures arrive as the host's plain text", async () => {
  const bin = path.join(app.sandbox.files, 'data.bin');
  await writeFile(bin, Buffer.from([0x41, 0x00, 0x42]));
  const r = await app.call('read_document', { path: bin });
  assert.deepEqual(r, { ok: false, error: 'file contains NUL bytes, refusing to open it as text', type: 'string' });
  const w = await app.call('write_document', { path: bin, content: 'x', encoding: 'UTF-8', eol: 'lf' });
  assert.equal(
    w.error,
    'unsupported encoding: unknown variant `UTF-8`, expected one of `utf-8`, `utf-8-bom`, `utf-16le`, `utf-16be`',
  );
});

test("the document channel answers the page's own script only: a request without its key gets the refusal", async () => {
  // A name that a URL must escape: a blank, '#', '?', '%' and a non-ASCII letter.
  const file = path.join(app.sandbox.files, 'privé #1?50%.txt');
  await writeFile(file, 'private\n');
  const route = `tolvane://app/document?path=${encodeURIComponent(file)}`;
  // What an image, a link or any script without the key can send: plain
  // requests to the route, also with a guessed key.
  const answers = await app.driver.executeAsyncScript(
    `const [route, file, done] = arguments;
    const ask = (init) => fetch(route, { cache: 'no-store', ...init })
      .then(async (r) => ({ status: r.status, text: await r.text() }), (e) => ({ status: 0, text: String(e) }));
    Promise.all([
      ask({}),
      ask({ headers: { 'Tolvane-Key': '0'.repeat(64) } }),
      ask({ method: 'POST', body: 'replaced', headers: { 'Tolvane-Encoding': 'utf-8', 'Tolvane-Eol': 'lf' } }),
      // The page's own script, for contrast.
      window.__TOLVANE__.fetchDocument(file).then(async (r) => ({ status: r.status, text: await r.text() })),
    ]).then(done);`,
    route,
    file,
  );
  const refused = { status: 403, text: "the document channel is only open to the application's page" };
  assert.deepEqual(answers, [refused, refused, refused, { status: 200, text: 'private\n' }]);
  assert.equal(await readFile(file, 'utf8'), 'private\n');
});

test("a read's text handed over by the page's extension: the file's text, taken once; refusals and failures unchanged", async () => {
  const text = 'héllo wörld 🙂\n'.repeat(5000);
  const utf16 = path.join(app.sandbox.files, 'handed over #1.md');
  await writeFile(
    utf16,
    Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text.replaceAll('\n', '\r\n'), 'utf16le')]),
  );
  const binaryFile = path.join(app.sandbox.files, 'handed.bin');
  await writeFile(binaryFile, Buffer.from([0x41, 0x00, 0x42]));
  const answers = JSON.parse(
    await app.driver.executeAsyncScript(
      `const [files, done] = arguments;
    const asked = { headers: { 'Tolvane-Delivery': 'handover' } };
    const answer = async (r) => {
      const token = r.headers.get('Tolvane-Handover');
      const body = await r.text();
      if (token === null) return { status: r.status, body };
      const bytes = window.__tolvaneHandover.take(Number(token));
      const again = window.__tolvaneHandover.take(Number(token));
      return { status: r.status, body, encoding: r.headers.get('Tolvane-Encoding'), eol: r.headers.get('Tolvane-Eol'),
        text: new TextDecoder().decode(bytes), again };
    };
    Promise.all([
      window.__TOLVANE__.fetchDocument(files[0], asked).then(answer),
      window.__TOLVANE__.fetchDocument(files[1], asked).then(answer),
      fetch('tolvane://app/document?path=' + encodeURIComponent(files[0]), { cache: 'no-store', ...asked }).then(answer),
    ]).then((a) => done(JSON.stringify(a)), (e) => done(JSON.stringify(String(e))));`,
      [utf16, binaryFile],
    ),
  );
  assert.deepEqual(answers, [
    { status: 200, body: '', encoding: 'utf-16le', eol: 'crlf', text, again: null },
    { status: 422, body: 'file contains NUL bytes, refusing to open it as text' },
    { status: 403, body: "the document channel is only open to the application's page" },
  ]);
  // The page's own open takes this road.
  await app.invoke('event.emit', { event: 'ne:open-files', payload: [utf16] });
  await waitFor(async () => (await editorText(app)) === text, { what: 'the handed-over text in the editor' });
  await app.invoke('event.emit', { event: 'ne:close-tab', payload: null });
  await waitFor(async () => (await app.invoke('window.title')) === 'Tolvane', { what: 'the tab closed' });
});

test('the bridge refuses unknown commands, bad arguments and operations outside the permission set', async () => {
  const cases = [
    ['delete_everything', {}, /unknown command: delete_everything/],
    ['read_document', {}, /missing `path`/],
    ['read_document', { path: 42 }, /`path` must be a string/],
    ['write_document', { path: '/tmp/x', content: 'x', encoding: 'utf-8' }, /missing `eol`/],
    ['window.close', {}, /not allowed/],
    ['window.setTitle', { title: 'x' }, /not allowed/],
    ['window.setSize', { width: 10, height: 10 }, /not allowed/],
    ['opener.openUrl', { url: 'file:///etc/passwd' }, /refused to open file:\/\/\/etc\/passwd/],
    ['opener.openUrl', { url: 'javascript:alert(1)' }, /refused to open/],
    ['store.load', { name: '../escape.json' }, /./],
  ];
  for (const [name, args, expected] of cases) {
    const r = await app.call(name, args);
    assert.equal(r.ok, false, `${name} should fail`);
    assert.equal(r.type, 'string', `${name} fails with a plain text`);
    assert.match(r.error, expected, name);
  }
  // The window is still there and still titled.
  assert.equal(await app.invoke('window.title'), 'Tolvane');
  // Allowed: background colours.
  assert.equal(await app.invoke('window.setBackgroundColor', { color: '#15171c' }), null);
  assert.equal(await app.invoke('webview.setBackgroundColor', { color: '#15171c' }), null);
  assert.equal(await app.invoke('app.getVersion'), '0.1.3');
});

test("the font stacks keep only families the web view takes, and the text keeps the style sheet's font", async () => {
  // DejaVu is installed with the test set-up; its configuration binds Bitstream Vera Sans to it.
  assert.deepEqual(
    await app.invoke('fonts.available', {
      families: ['No Such Family', 'DejaVu Sans', 'Bitstream Vera Sans', 'sans-serif', 'Also Not Here'],
    }),
    ['DejaVu Sans', 'Bitstream Vera Sans', 'sans-serif'],
  );
  // The same sample in the style sheet's stack and in the trimmed one, at
  // the sizes and weights the window uses, must come out the same.
  const stacks = await app.exec(`
    const sheetValue = (property) => {
      for (const sheet of document.styleSheets)
        for (const rule of sheet.cssRules)
          if (rule.selectorText === ':root' && rule.style.getPropertyValue(property)) return rule.style.getPropertyValue(property);
      return null;
    };
    const widths = (stack) =>
      ['400 13px', '600 13px', '400 15px', 'italic 400 16px', '700 20px'].map((font) => {
        const probe = document.createElement('span');
        probe.style.cssText = 'position:absolute;white-space:pre;visibility:hidden';
        probe.style.font = font + ' ' + stack;
        probe.textContent = 'Hamburgefonstiv 0123 ÄÖé —…→⌘ WMil';
        document.body.appendChild(probe);
        const width = probe.getBoundingClientRect().width;
        probe.remove();
        return width;
      });
    return ['--ne-ui-font', '--ne-mono-font', '--ne-editor-font'].map((property) => {
      const sheet = sheetValue(property);
      const trimmed = document.documentElement.style.getPropertyValue(property);
      return { property, sheet, trimmed, sheetWidths: widths(sheet), trimmedWidths: widths(trimmed) };
    });`);
  for (const s of stacks) {
    assert.ok(s.sheet && s.trimmed, `${s.property} is in the style sheet and trimmed`);
    assert.ok(s.trimmed.split(',').length < s.sheet.split(',').length, `${s.property} lost its missing families`);
    assert.deepEqual(s.trimmedWidths, s.sheetWidths, `${s.property}: ${s.trimmed} renders as ${s.sheet}`);
  }
});

test('once up, the page is never replaced, not even by its own origin; fragments still move', async () => {
  // A mark that lives only as long as this document does.
  await app.exec('window.__samePage = true');
  const start = await app.exec('return location.href');
  const attempts = [
    'location.href = "https://example.invalid/"',
    'location.href = "tolvane://app/anything"',
    'location.assign("/index.html?again")',
    'location.reload()',
    `const a = document.createElement('a'); a.href = 'other.html'; document.body.append(a); a.click(); a.remove();`,
  ];
  for (const attempt of attempts) {
    await app.exec(attempt);
    await sleep(400);
    assert.equal(await app.exec('return location.href'), start, attempt);
    assert.equal(await app.exec('return window.__samePage === true'), true, `${attempt}: the same document`);
  }
  await app.exec('location.hash = "#section"');
  await waitFor(async () => (await app.exec('return location.href')) === `${start}#section`, {
    what: 'the fragment move',
  });
  assert.equal(await app.exec('return window.__samePage === true'), true);
  await app.exec('history.replaceState(null, "", location.pathname)');
  assert.equal(await app.exec('return typeof window.__TOLVANE__.invoke'), 'function');
});

test('window.close() from the page is refused: unsaved text stays and the app answers', async () => {
  const own = await launch();
  try {
    await own.invoke('event.emit', { event: 'ne:menu', payload: 'file.new' });
    await waitTabs(own, ['>Untitled']);
    await typeInEditor(own, 'keep me');
    await waitTabs(own, ['>Untitled*']);
    await own.exec('window.close(); Window.prototype.close?.call(window);');
    await sleep(500);
    assert.equal(await editorText(own), 'keep me');
    assert.equal(await own.invoke('app.getName'), 'Tolvane');
    await waitTabs(own, ['>Untitled*']);
  } finally {
    await own.close();
    await own.sandbox.remove();
  }
});

test('a bridge message nested 100,000 deep is refused and the host lives on', async () => {
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  const messages = [
    `{"name":"store.set","args":{"key":"deep","value":${deep}}}`,
    `{"name":"event.emit","args":{"event":"x","payload":${deep}}}`,
    deep,
  ];
  for (const message of messages) {
    const r = await app.driver.executeAsyncScript(
      `const [m, done] = arguments;
       window.webkit.messageHandlers.tolvane.postMessage(m).then((v) => done({ ok: true, v }), (e) => done({ ok: false, error: String(e.message ?? e) }));`,
      message,
    );
    assert.deepEqual(r, { ok: false, error: 'malformed bridge message' });
  }
  assert.equal(await app.invoke('app.getVersion'), '0.1.3');
  assert.equal(await app.invoke('store.get', { key: 'deep' }), null);
});

test('a path that is not in the bundle answers 404', async () => {
  const status = await app.driver.executeAsyncScript(
    'const done = arguments[0]; fetch("/no/such/file.js").then((r) => done(r.status), (e) => done(String(e)));',
  );
  assert.equal(status, 404);
});

test('the close button is a request to the page, which quits when nothing is open', async () => {
  const own = await launch();
  try {
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tolvane$'])
      .toString()
      .trim()
      .split('\n')[0];
    await own.exec(
      'window.__closeRequests = 0; window.__TOLVANE__.listen("window:close-requested", () => window.__closeRequests++);',
    );
    execFileSync(path.join(root, 'build/tools/x11-close-request'), [id]);
    // The page quits through quit_app (no documents to ask about); the process goes away.
    const windowGone = () => {
      try {
        return !execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tolvane$'], {
          stdio: ['ignore', 'pipe', 'ignore'],
        })
          .toString()
          .includes(id);
      } catch {
        return true;
      }
    };
    await waitFor(windowGone, { what: 'the page-driven quit', timeout: 10000 });
  } finally {
    await own.close();
  }
});

test('a second launch from another folder hands its files over by their absolute paths', async () => {
  const sandbox = await makeSandbox('tolvane-unique');
  // The first instance runs in files/; the second is started in elsewhere/,
  // and only there is there a later.txt.
  const first = await launch({ sandbox, args: ['--automation-unique'] });
  try {
    const elsewhere = path.join(sandbox.dir, 'elsewhere');
    await mkdir(elsewhere);
    const file = path.join(elsewhere, 'later.txt');
    await writeFile(file, 'later\n');
    await first.exec(
      'window.__opened = []; window.__TOLVANE__.listen("ne:open-files", (p) => window.__opened.push(...p));',
    );
    // The page took the start-up list already, so a later take answers nothing.
    assert.deepEqual(await first.invoke('take_open_paths'), []);
    const second = spawn(binary, ['-x', 'missing.txt', 'later.txt'], {
      cwd: elsewhere,
      env: { ...process.env, ...sandbox.env },
      stdio: 'ignore',
    });
    const code = await new Promise((r) => second.on('exit', r));
    assert.equal(code, 0);
    const opened = await waitFor(
      async () => {
        const o = await first.exec('return window.__opened');
        return o.length ? o : null;
      },
      { what: 'ne:open-files' },
    );
    assert.deepEqual(opened, [file]);
    // It opens, and the recent files keep the absolute path.
    await waitTabs(first, ['>later.txt']);
    assert.equal(await editorText(first), 'later\n');
    const prefs = JSON.parse(await readFile(sandbox.prefsFile, 'utf8'));
    assert.deepEqual(prefs.prefs.recentFiles, [file]);
  } finally {
    await first.close();
    await sandbox.remove();
  }
});

test("a link reaches the user's default handler with the environment the editor was given", async () => {
  const sandbox = await makeSandbox('tolvane-link');
  // The user's browser: a handler for https links that writes down its URL and environment.
  const record = path.join(sandbox.files, 'handler-record');
  const handler = path.join(sandbox.files, 'browser');
  await writeFile(handler, `#!/bin/sh\n{ echo "$1"; env; } > '${record}.part' && mv '${record}.part' '${record}'\n`, {
    mode: 0o755,
  });
  const apps = path.join(sandbox.env.XDG_DATA_HOME, 'applications');
  await mkdir(apps, { recursive: true });
  await writeFile(
    path.join(apps, 'test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${handler} %u\nMimeType=x-scheme-handler/https;\n`,
  );
  await writeFile(
    path.join(sandbox.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n',
  );
  const linked = await launch({ sandbox });
  try {
    assert.equal(await linked.invoke('opener.openUrl', { url: 'https://example.org/notes' }), null);
    const lines = (await waitFor(() => readFile(record, 'utf8').catch(() => null), { what: 'the handler ran' })).split(
      '\n',
    );
    assert.equal(lines[0], 'https://example.org/notes');
    assert.ok(lines.includes(`HOME=${sandbox.env.HOME}`), 'the handler runs in our environment');
    // What the editor chose for its own drawing is not passed on.
    assert.deepEqual(
      lines.filter((l) => /^(GDK_GL|WEBKIT_DISABLE_DMABUF_RENDERER)=/.test(l)),
      [],
    );
  } finally {
    await linked.close();
    await sandbox.remove();
  }
});

test('without --automation the window cannot be driven', async () => {
  const sandbox = await makeSandbox('tolvane-noauto');
  const { spawn: spawnProc } = await import('node:child_process');
  const port = 40000 + Math.floor(Math.random() * 20000);
  const driver = spawnProc('WebKitWebDriver', [`--port=${port}`], {
    cwd: sandbox.files,
    env: { ...process.env, ...sandbox.env },
    stdio: 'ignore',
    detached: true,
  });
  try {
    await waitFor(
      async () => {
        try {
          return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
        } catch {
          return false;
        }
      },
      { what: 'WebKitWebDriver' },
    );
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), 8000);
    let outcome;
    try {
      const r = await fetch(`http://127.0.0.1:${port}/session`, {
        method: 'POST',
        signal: controller.signal,
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({
          capabilities: { alwaysMatch: { browserName: 'tolvane', 'webkitgtk:browserOptions': { binary, args: [] } } },
        }),
      });
      const body = await r.json();
      outcome = body.value?.sessionId ? 'session' : 'refused';
    } catch {
      outcome = 'no session';
    } finally {
      clearTimeout(timer);
    }
    assert.notEqual(outcome, 'session');
  } finally {
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch {}
    await sandbox.remove();
  }
});
