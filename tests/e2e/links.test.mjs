// Links clicked in the reading view of the real editor reach the user's
// default handlers (small programs registered in the sandbox that write down
// what they were given): only what a link should hand on gets there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { clickElement, makeSandbox, startApp, stopApp, waitFor } from './support/app.mjs';

/** Registers a handler for the schemes that appends each address it is given to `record`. */
async function handler(sandbox, record, schemes) {
  const program = path.join(sandbox.files, 'handler');
  await writeFile(program, `#!/bin/sh\necho "$1" >> '${record}'\n`, { mode: 0o755 });
  const apps = path.join(sandbox.env.XDG_DATA_HOME, 'applications');
  await mkdir(apps, { recursive: true });
  const types = schemes.map((s) => `x-scheme-handler/${s}`);
  await writeFile(
    path.join(apps, 'test-handler.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test handler\nExec=${program} %u\nMimeType=${types.join(';')};\n`,
  );
  await writeFile(
    path.join(sandbox.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${types.map((t) => `${t}=test-handler.desktop`).join('\n')}\n`,
  );
}

test('a mail link hands on only its plain fields, an upper-case web link opens, a control character is refused', async () => {
  const sandbox = await makeSandbox('tolvane-links');
  const record = path.join(sandbox.files, 'record');
  await handler(sandbox, record, ['mailto', 'http']);
  const ctx = await startApp({
    sandbox,
    files: {
      'links.md':
        '# Links\n\n[write](mailto:a@b.c?subject=Hi&attach=/etc/passwd&body=Text)\n\n[site](HTTP://EXAMPLE.ORG/)\n',
    },
  });
  const handed = () =>
    readFile(record, 'utf8').then(
      (t) => t.split('\n').filter(Boolean),
      () => [],
    );
  try {
    const { app, desktop } = ctx;
    await desktop.key('ctrl+3');
    await waitFor(() => app.exec(`return document.querySelectorAll('.ne-article a').length === 2`), {
      what: 'the article',
    });
    await clickElement(app, desktop, '.ne-article a[href^="mailto"]');
    await waitFor(async () => (await handed()).length === 1, { what: 'the mail link handed on' });
    await clickElement(app, desktop, '.ne-article a[href^="HTTP"]');
    await waitFor(async () => (await handed()).length === 2, { what: 'the web link handed on' });
    assert.deepEqual(await handed(), ['mailto:a@b.c?subject=Hi&body=Text', 'HTTP://EXAMPLE.ORG/']);

    // A page script asking for a link with a line break in it gets a refusal.
    const refused = await app.call('opener.openUrl', { url: 'https://example.org/\nrm -rf' });
    assert.deepEqual(refused, {
      ok: false,
      error: 'refused to open a link with a control character in it',
      type: 'string',
    });
    assert.equal((await handed()).length, 2);
  } finally {
    await stopApp(ctx);
  }
});
