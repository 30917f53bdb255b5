import { describe, expect, it, vi } from 'vitest';
import { LanguageSupport } from '@codemirror/language';
import { codeLanguageDescription, loadLanguageSupport, resolveCodeLanguage } from '../../src/editor/language-support';

// The TOML mode's chunk fails to load, as a missing file of the page would.
const attempts = vi.hoisted(() => ({ count: 0 }));
vi.mock('@codemirror/legacy-modes/mode/toml', () => {
  attempts.count++;
  throw new Error('chunk missing');
});

describe('a language whose support fails to load', () => {
  it('gives nothing, and loads again on the next use', async () => {
    const before = attempts.count;
    expect(await loadLanguageSupport('toml')).toBeNull();
    expect(attempts.count).toBe(before + 1);
    expect(await loadLanguageSupport('toml')).toBeNull();
    expect(attempts.count).toBe(before + 2);
  });

  it('shows its fenced code as plain text instead of failing the parse, without loading on every reparse', async () => {
    const description = resolveCodeLanguage('toml');
    expect(description).toBe(codeLanguageDescription('toml'));
    const support = await description!.load();
    expect(support).toBeInstanceOf(LanguageSupport);
    expect(support.language.parser.parse('[a]\nb = 1').length).toBe(9);
    const before = attempts.count;
    expect(await description!.load()).toBe(support);
    expect(attempts.count).toBe(before);
  });

  it('leaves the other languages loadable', async () => {
    expect(await loadLanguageSupport('ruby')).toBeInstanceOf(LanguageSupport);
  });
});
