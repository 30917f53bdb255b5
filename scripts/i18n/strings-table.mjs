// Reads the page's strings table (ui/src/base/strings.ts) as TypeScript and
// lists its translatable texts. Each text is keyed by its path in the table
// ("documents.saveFailed"), which becomes the message context, so the page
// finds a translation by the same path it reads the English by.
//
// A leaf is translatable when it is a string, or an arrow function whose body
// is a template that puts its parameters in as they are (`Close ${name}`), or
// a choice on a count (`count === 1 ? 'one' : `${count} many``), which
// becomes a plural message. Any other function (one that joins a list, say)
// stays English.
import babel from '@babel/core';

function keyOf(key) {
  if (key.type === 'Identifier') return key.name;
  if (key.type === 'StringLiteral' || key.type === 'NumericLiteral') return String(key.value);
  return null;
}

function unwrap(node) {
  while (node.type === 'TSAsExpression' || node.type === 'TSSatisfiesExpression') node = node.expression;
  return node;
}

// The text of a string or template whose placeholders are bare parameters.
function textOf(node, params) {
  if (node.type === 'StringLiteral') return node.value;
  if (node.type !== 'TemplateLiteral') return null;
  let text = node.quasis[0].value.cooked;
  for (let i = 0; i < node.expressions.length; i++) {
    const e = node.expressions[i];
    if (e.type !== 'Identifier' || !params.includes(e.name)) return null;
    text += '${' + e.name + '}' + node.quasis[i + 1].value.cooked;
  }
  return text;
}

// `n === 1 ? singular : plural`, the count being one of the parameters.
function pluralOf(node, params) {
  if (node.type !== 'ConditionalExpression') return null;
  const test = node.test;
  if (test.type !== 'BinaryExpression' || test.operator !== '===') return null;
  if (test.left.type !== 'Identifier' || !params.includes(test.left.name)) return null;
  if (test.right.type !== 'NumericLiteral' || test.right.value !== 1) return null;
  const one = textOf(node.consequent, params);
  const other = textOf(node.alternate, params);
  if (one === null || other === null) return null;
  return { msgid: one, plural: other, count: test.left.name };
}

// A template with one count choice inside (`${n} of ${count} ${count === 1 ?
// 'word' : 'words'}`): the singular and the plural are the whole template
// with each branch put in.
function pluralTemplate(node, params) {
  if (node.type !== 'TemplateLiteral') return null;
  const choices = node.expressions.filter((e) => e.type === 'ConditionalExpression');
  if (choices.length !== 1) return null;
  const choice = pluralOf(choices[0], params);
  if (!choice) return null;
  const withBranch = (branch) => {
    let text = node.quasis[0].value.cooked;
    for (let i = 0; i < node.expressions.length; i++) {
      const e = node.expressions[i];
      if (e === choices[0]) text += branch;
      else if (e.type === 'Identifier' && params.includes(e.name)) text += '${' + e.name + '}';
      else return null;
      text += node.quasis[i + 1].value.cooked;
    }
    return text;
  };
  const one = withBranch(choice.msgid);
  const other = withBranch(choice.plural);
  return one === null || other === null ? null : { msgid: one, plural: other, count: choice.count };
}

function leafOf(ctx, node, line, out) {
  if (node.type === 'StringLiteral' || (node.type === 'TemplateLiteral' && node.expressions.length === 0)) {
    out.push({ ctx, msgid: textOf(node, []), params: [], line });
    return;
  }
  if (node.type !== 'ArrowFunctionExpression') return;
  const params = node.params.map((p) => (p.type === 'Identifier' ? p.name : ''));
  if (params.includes('')) return;
  const body = unwrap(node.body);
  const plural = pluralOf(body, params) ?? pluralTemplate(body, params);
  if (plural) {
    out.push({ ctx, msgid: plural.msgid, plural: plural.plural, count: plural.count, params, line });
    return;
  }
  const template = textOf(body, params);
  if (template !== null) out.push({ ctx, msgid: template, params, line });
}

function walk(prefix, object, out) {
  for (const prop of object.properties) {
    if (prop.type !== 'ObjectProperty' || prop.computed) continue;
    const key = keyOf(prop.key);
    if (key === null) continue;
    const ctx = prefix ? `${prefix}.${key}` : key;
    const value = unwrap(prop.value);
    if (value.type === 'ObjectExpression') walk(ctx, value, out);
    else leafOf(ctx, value, prop.loc.start.line, out);
  }
}

/** The table's texts: { ctx, msgid, plural?, count?, params, line }[]. */
export function extractStrings(source, fileName = 'strings.ts') {
  const ast = babel.parseSync(source, {
    filename: fileName,
    babelrc: false,
    configFile: false,
    parserOpts: { plugins: ['typescript'], sourceType: 'module' },
  });
  const out = [];
  for (const statement of ast.program.body) {
    const declaration = statement.type === 'ExportNamedDeclaration' ? statement.declaration : statement;
    if (!declaration || declaration.type !== 'VariableDeclaration') continue;
    for (const d of declaration.declarations) {
      if (d.id.type !== 'Identifier' || d.id.name !== 'strings' || !d.init) continue;
      const value = unwrap(d.init);
      if (value.type === 'ObjectExpression') walk('', value, out);
    }
  }
  return out;
}

function quote(text) {
  const escaped = text.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\t/g, '\\t');
  const lines = escaped.split('\n');
  if (lines.length === 1) return `"${escaped}"`;
  return '""\n' + lines.map((l, i) => `"${l}${i < lines.length - 1 ? '\\n' : ''}"`).join('\n');
}

/** The table's texts as a PO template's entries (no header). */
export function stringsTemplate(entries, reference) {
  return entries
    .map((e) => {
      const lines = [`#: ${reference}:${e.line}`];
      if (e.params.length) lines.push(`#. ${e.params.map((p) => '${' + p + '}').join(', ')} are put in as they are`);
      if (e.count) lines.push(`#. the count is \${${e.count}}`);
      lines.push(`msgctxt ${quote(e.ctx)}`, `msgid ${quote(e.msgid)}`);
      if (e.plural !== undefined) lines.push(`msgid_plural ${quote(e.plural)}`, 'msgstr[0] ""', 'msgstr[1] ""');
      else lines.push('msgstr ""');
      return lines.join('\n');
    })
    .join('\n\n');
}
