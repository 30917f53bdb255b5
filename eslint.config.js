// Lint of the page's sources. Its main job is the direction of the layers:
// `main → app`; `app → chrome → editor → base`; `app → read → base`. chrome
// may use the editor's types and language list, never read; editor and read
// never import each other; base imports nothing. A lower layer never imports
// a higher one, statically or with `import()` (nor names one's types with
// `typeof import()`), so a change cannot quietly tie a lower part to the
// application around it.
//
// The TypeScript syntax is read by Babel's parser, which needs no type
// checker (the project's TypeScript compiler has no JavaScript interface for
// the usual parser to use); the lint checks imports, not types.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import babelParser from '@babel/eslint-parser';

const SRC = path.join(path.dirname(fileURLToPath(import.meta.url)), 'ui/src');

// What each layer may import besides itself.
const MAY_IMPORT = {
  main: ['app', 'chrome', 'editor', 'read', 'base'],
  app: ['chrome', 'editor', 'read', 'base'],
  chrome: ['editor', 'base'],
  editor: ['base'],
  read: ['base'],
  base: [],
};

/** The layer of a file or folder under ui/src: its first folder, or `main` for main.ts. */
function layerOf(file) {
  const relative = path.relative(SRC, file);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
  const [first, ...rest] = relative.split(path.sep);
  if (first in MAY_IMPORT) return first;
  return rest.length === 0 && first.replace(/\.ts$/, '') === 'main' ? 'main' : null;
}

// Every form that names a module: import and export declarations, import()
// and a type's `import('…')`.
const layersRule = {
  meta: {
    type: 'problem',
    docs: { description: 'imports point down the layers, in every form of import' },
    schema: [],
  },
  create(context) {
    const from = layerOf(context.filename);
    if (from === null) return {};
    const check = (node, source) => {
      if (!source) return;
      const literal = source.type === 'TSLiteralType' ? source.literal : source;
      let name = null;
      if (literal.type === 'Literal' && typeof literal.value === 'string') name = literal.value;
      else if (literal.type === 'TemplateLiteral' && literal.expressions.length === 0)
        name = literal.quasis[0].value.cooked;
      if (name === null) {
        context.report({ node, message: 'a module named by a computed value cannot be checked against the layers' });
        return;
      }
      if (!name.startsWith('.')) return; // a package
      const to = layerOf(path.resolve(path.dirname(context.filename), name));
      if (to === null || to === from || MAY_IMPORT[from].includes(to)) return;
      context.report({
        node,
        message: `${from}/ must not import ${to === 'main' ? 'main.ts' : `${to}/`}: imports point main → app; app → chrome → editor → base; app → read → base`,
      });
    };
    return {
      ImportDeclaration: (node) => check(node, node.source),
      ExportNamedDeclaration: (node) => check(node, node.source),
      ExportAllDeclaration: (node) => check(node, node.source),
      ImportExpression: (node) => check(node, node.source),
      TSImportType: (node) => check(node, node.argument),
    };
  },
};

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
    plugins: { tolvane: { rules: { layers: layersRule } } },
    rules: { 'tolvane/layers': 'error' },
  },
];
