// Lint of the page's sources. Its main job is the direction of the layers:
// main → app → chrome → editor, read → base. A module may import its own
// layer and the layers below it, never one above, so a change cannot
// quietly tie a lower part to the application around it.
//
// The TypeScript syntax is read by Babel's parser, which needs no type
// checker (the project's TypeScript compiler has no JavaScript interface for
// the usual parser to use); the lint checks imports, not types.
import babelParser from '@babel/eslint-parser';

const above = (...layers) => ({
  patterns: layers.map((layer) => ({
    group: [`**/${layer}`, `**/${layer}/**`],
    message: `this layer must not import ${layer}/: imports point from main to app, chrome, editor and read, and on to base`,
  })),
});

const layers = [
  { dir: 'base', forbidden: ['app', 'chrome', 'editor', 'read', 'main'] },
  { dir: 'editor', forbidden: ['app', 'chrome', 'read', 'main'] },
  { dir: 'read', forbidden: ['app', 'chrome', 'editor', 'main'] },
  { dir: 'chrome', forbidden: ['app', 'read', 'main'] },
  { dir: 'app', forbidden: ['main'] },
];

export default [
  {
    files: ['ui/src/**/*.ts'],
    languageOptions: {
      parser: babelParser,
      parserOptions: {
        requireConfigFile: false,
        babelOptions: { babelrc: false, configFile: false, presets: ['@babel/preset-typescript'] },
      },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  ...layers.map(({ dir, forbidden }) => ({
    files: [`ui/src/${dir}/**/*.ts`],
    rules: { 'no-restricted-imports': ['error', above(...forbidden)] },
  })),
];
