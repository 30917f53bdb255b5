// The footnote plug-in gathers the notes at the end of the article by
// concatenating each note's tokens onto a new copy of the whole token list,
// which for thousands of notes takes time that grows with their square
// (20,000 notes: over ten seconds). Around its rule, the token list is one
// whose concat appends in place: the same tokens in the same order, in one
// pass; a plain list again after it.

import type { Parser, Token } from './parser';

class AppendingTokens extends Array<Token> {
  override concat(...items: (Token | ConcatArray<Token>)[]): Token[] {
    for (const item of items) {
      if (Array.isArray(item)) for (const token of item as Token[]) this.push(token);
      else this.push(item as Token);
    }
    return this;
  }
}

function appending(tokens: readonly Token[]): Token[] {
  const list = new AppendingTokens();
  for (const token of tokens) list.push(token);
  return list;
}

interface CoreState {
  tokens: Token[];
}

/** Makes the footnote plug-in's closing rule take time in line with the notes. */
export function linearFootnoteTail(md: Parser): void {
  const rules = (md.core.ruler as unknown as { __rules__?: { name: string; fn: (state: CoreState) => void }[] })
    .__rules__;
  const tail = rules?.find((r) => r.name === 'footnote_tail')?.fn;
  if (!tail) return;
  md.core.ruler.at('footnote_tail', (state: CoreState) => {
    state.tokens = appending(state.tokens);
    tail(state);
    state.tokens = Array.from(state.tokens);
  });
}
