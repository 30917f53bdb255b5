// Builds a fixture page with Vite into a temporary folder, serves it on
// 127.0.0.1 and launches the system's Chromium against it, for tests that
// need a real browser engine but not the desktop host.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { build, mergeConfig } from 'vite';
import { translations } from '../../../scripts/i18n/vite-plugin.mjs';
import { chromium } from 'playwright-core';

export const chromiumPath = '/usr/bin/chromium';

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
};

// Serves the files below `outDir` and nothing outside it. The favicon gets an
// empty answer so that its absence is no console error in the page.
function serve(outDir) {
  return createServer(async (req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    if (rel === 'favicon.ico') {
      res.writeHead(204).end();
      return;
    }
    const file = path.resolve(outDir, rel);
    if (!file.startsWith(outDir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
}

/**
 * Builds the page in `fixtureDir` (its index.html is the entry) into a fresh
 * temporary folder named after `prefix`, serves it and launches Chromium.
 * `viteConfig` is merged over the base build settings (e.g. `{ build: { manifest: true } }`).
 * `close()` ends the browser and the server and removes the build; it is
 * also run when the start itself fails half-way.
 */
export async function startFixturePage({ fixtureDir, prefix, viteConfig = {} }) {
  assert.ok(existsSync(chromiumPath), `Chromium is expected at ${chromiumPath}`);
  const outDir = await mkdtemp(path.join(tmpdir(), `${prefix}-`));
  let server;
  let browser;
  const close = async () => {
    await browser?.close();
    await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
    await rm(outDir, { recursive: true, force: true });
  };
  try {
    await build(
      mergeConfig(
        {
          configFile: false,
          plugins: [translations()],
          root: fixtureDir,
          base: './',
          logLevel: 'warn',
          build: { outDir, emptyOutDir: true, target: 'es2022', modulePreload: { polyfill: false } },
        },
        viteConfig,
      ),
    );
    server = serve(outDir);
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const baseUrl = `http://127.0.0.1:${server.address().port}/`;
    browser = await chromium.launch({
      executablePath: chromiumPath,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    });
    return { baseUrl, browser, outDir, close };
  } catch (err) {
    await close();
    throw err;
  }
}

/** Uncaught errors of `page` as they happen; with `console`, its console errors too. */
export function collectErrors(page, { console = false } = {}) {
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  if (console) page.on('console', (msg) => msg.type() === 'error' && errors.push(msg.text()));
  return errors;
}
