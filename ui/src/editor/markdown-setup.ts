// The Markdown editor setup, loaded as its own chunk the first time an
// editor installs Markdown.

import type { Extension } from '@codemirror/state';
import { Language, LanguageSupport } from '@codemirror/language';
import { markdown } from '@codemirror/lang-markdown';
import { GFM } from '@lezer/markdown';
import { codeLanguageResolver } from './language-support';
import { longParagraphs } from './markdown-long-paragraphs';
import { SectionParser } from './markdown-sections';
import { tableEditing } from './markdown-table/table-editing';

/**
 * What the language slot of a Markdown editor holds: CommonMark (the loaded
 * support's language) with tables, task lists, strikethrough and autolinks,
 * fenced code highlighted in its own language, parsed section by section
 * (a very long paragraph in parts, and long inline text piece by piece).
 * The package's keymap (list continuation, markup-aware Backspace) and link
 * pasting stay on; tables edit cell by cell.
 */
export function mdExtensions(support: LanguageSupport): Extension {
  const configured = markdown({
    base: support.language,
    extensions: [GFM, longParagraphs],
    codeLanguages: codeLanguageResolver(),
  });
  const { language } = configured;
  const sectioned = new Language(language.data, new SectionParser(language.parser), [], language.name);
  return new LanguageSupport(sectioned, [configured.support, tableEditing()]);
}
