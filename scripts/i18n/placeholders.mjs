// The placeholders a translation has to keep: the page's `${name}` and the
// host's printf directives (`%s`, `%d`, `%1$s`, ...; `%%` is a percent sign).
const pagePattern = /\$\{(\w+)\}/g;
const printfPattern = /%(?:%|(?:\d+\$)?[-+ #0']*\d*(?:\.\d+)?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcspn])/g;

function sorted(list) {
  return [...list].sort().join(' ');
}

export function pagePlaceholders(text) {
  return [...text.matchAll(pagePattern)].map((m) => m[1]);
}

export function printfPlaceholders(text) {
  return [...text.matchAll(printfPattern)].map((m) => m[0]).filter((d) => d !== '%%');
}

// The count of a plural page entry, as the template's comment names it
// ("the count is ${n}"), else the only placeholder there is.
function countOf(entry) {
  const named = /the count is \$\{(\w+)\}/.exec((entry.comments ?? []).join('\n'));
  if (named) return named[1];
  const other = pagePlaceholders(entry.plural);
  return other.length === 1 ? other[0] : null;
}

/**
 * What is wrong with an entry's translations, as texts; empty when each
 * translation keeps the English placeholders. Page entries (those with a
 * context) use `${name}`: each form names the same set, except that a
 * plural's form may leave out the count, which the form itself tells
 * ("one word", Arabic's "two words").
 * Host entries use printf directives, which must match in order.
 */
export function placeholderProblems(entry) {
  const problems = [];
  const page = entry.ctx !== undefined;
  const count = entry.plural === undefined ? null : countOf(entry);
  entry.msgstr.forEach((text, index) => {
    if (text === '') return;
    const form = entry.msgstr.length > 1 ? `msgstr[${index}]` : 'msgstr';
    if (page) {
      const english = new Set(pagePlaceholders(entry.plural ?? entry.msgid));
      const got = new Set(pagePlaceholders(text));
      const unknown = [...got].filter((p) => !english.has(p));
      const missing = [...english].filter((p) => !got.has(p) && p !== count);
      if (unknown.length) problems.push(`${form} has \${${unknown.join('}, ${')}} the English has not`);
      if (missing.length) problems.push(`${form} leaves out \${${missing.join('}, ${')}}`);
    } else {
      const english = printfPlaceholders(entry.plural ?? entry.msgid);
      const got = printfPlaceholders(text);
      const positional = got.some((d) => /^%\d+\$/.test(d));
      if (positional ? sorted(got) !== sorted(english) : got.join(' ') !== english.join(' '))
        problems.push(`${form} has "${got.join(' ')}" where the English has "${english.join(' ')}"`);
    }
  });
  return problems;
}
