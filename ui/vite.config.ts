import { defineConfig } from 'vitest/config';
import type { Plugin } from 'vite';
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { translations } from '../scripts/i18n/vite-plugin.mjs';

const root = fileURLToPath(new URL('.', import.meta.url));

// The version is written once, as the CMake project's; the build hands it
// over, and a run without CMake (the unit tests, a dev server) reads it there.
function projectVersion(): string {
  const given = process.env.TOLVANE_VERSION;
  if (given) return given;
  const cmake = readFileSync(path.join(root, '..', 'CMakeLists.txt'), 'utf8');
  const found = /project\(\s*tolvane\s+VERSION\s+([0-9][0-9.]*)/i.exec(cmake);
  if (!found) throw new Error('no project version in CMakeLists.txt');
  return found[1];
}

// KaTeX's style sheet and fonts are served with the page, under katex/, and
// loaded only when a document shows typeset math. WebKit reads woff2, so the
// other font formats are left out of the bundle and out of the style sheet.
function katexAssets(): Plugin {
  const dist = path.join(path.dirname(createRequire(import.meta.url).resolve('katex/package.json')), 'dist');
  return {
    name: 'tolvane-katex-assets',
    apply: 'build',
    generateBundle() {
      const css = readFileSync(path.join(dist, 'katex.min.css'), 'utf8').replace(
        /,\s*url\([^)]*\.(?:woff|ttf)\)\s*format\("(?:woff|truetype)"\)/g,
        '',
      );
      this.emitFile({ type: 'asset', fileName: 'katex/katex.css', source: css });
      for (const font of readdirSync(path.join(dist, 'fonts')).filter((f) => f.endsWith('.woff2'))) {
        this.emitFile({
          type: 'asset',
          fileName: `katex/fonts/${font}`,
          source: readFileSync(path.join(dist, 'fonts', font)),
        });
      }
    },
  };
}

export default defineConfig({
  root,
  base: './',
  plugins: [katexAssets(), translations()],
  define: { 'import.meta.env.TOLVANE_VERSION': JSON.stringify(projectVersion()) },
  build: {
    outDir: fileURLToPath(new URL('../build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
    // Only what start-up needs is loaded at start; the rest arrives in chunks.
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2000,
    assetsInlineLimit: 0,
  },
  test: {
    root,
    environment: 'jsdom',
    include: ['test/**/*.test.ts'],
  },
});
