// The reading view's own touches to markdown-it's HTML, as renderer rules:
// wide tables scroll sideways in their own box, links that would run script
// or open an embedded document lose their target, and a render notes
// whether it typeset any math (its style sheet is then wanted).

import type { Parser } from './parser';

export interface HtmlRulesEnv {
  /** Set by the render when it typeset a formula. */
  typeset?: boolean;
}

export const TABLE_BOX_CLASS = 'ne-table-scroll';

const MATH_RULES = ['math_inline', 'math_block', 'math_inline_block', 'math_inline_bare_block'];

/**
 * Whether a link may keep its target: markdown-it's own check of the
 * (normalised) address, which refuses script schemes and lets embedded
 * pictures through for images, and for a link no embedded document either.
 */
export function linkAllowed(md: Parser, href: string): boolean {
  return md.validateLink(href) && !/^data:/i.test(href.trim());
}

export function htmlRules(md: Parser): void {
  const rules = md.renderer.rules;

  rules.table_open = (tokens, idx, options, _env, self) =>
    `<div class="${TABLE_BOX_CLASS}">${self.renderToken(tokens, idx, options)}`;
  rules.table_close = (tokens, idx, options, _env, self) => {
    const close = self.renderToken(tokens, idx, options);
    return close.endsWith('\n') ? `${close.slice(0, -1)}</div>\n` : `${close}</div>`;
  };

  rules.link_open = (tokens, idx, options, _env, self) => {
    const token = tokens[idx];
    const href = token.attrGet('href');
    if (href === null || linkAllowed(md, String(href))) return self.renderToken(tokens, idx, options);
    // The text stays, as a link to nowhere.
    const attrs = token.attrs;
    token.attrs = attrs?.filter(([name]) => name !== 'href') ?? null;
    try {
      return self.renderToken(tokens, idx, options);
    } finally {
      token.attrs = attrs;
    }
  };

  for (const type of MATH_RULES) {
    const render = rules[type];
    if (!render) continue;
    rules[type] = (tokens, idx, options, env, self) => {
      (env as HtmlRulesEnv).typeset = true;
      return render(tokens, idx, options, env, self);
    };
  }
}
