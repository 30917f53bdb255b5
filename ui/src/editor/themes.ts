// The two editor themes, `ink` (light) and `night` (dark): one set of editor
// rules and one highlight style per theme, both written in the style sheet's
// colour tokens. Everything a rule does not name falls back to the library's
// light or dark defaults.

import { EditorView } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { HighlightStyle } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';
import { highlighting } from './highlighting';

/** The two themes on screen. */
export type ThemeId = 'night' | 'ink';
/** The theme preference: one of the themes, or the system's scheme. */
export type ThemePref = ThemeId | 'system';
export const THEME_PREFS: readonly ThemePref[] = ['system', 'ink', 'night'];

/**
 * The colours the editor uses, as the style sheet's tokens. The style sheet
 * defines them for the page's root and for any element carrying the theme's
 * `data-theme`, which every editor does, so an editor shows its own theme.
 */
const c = {
  background: 'var(--ne-bg)',
  text: 'var(--ne-text)',
  accent: 'var(--ne-accent)',
  selection: 'var(--ne-selection)',
  panelBackground: 'var(--ne-surface)',
  panelBorder: 'var(--ne-border)',
  comment: 'var(--ne-syntax-comment)',
  keyword: 'var(--ne-syntax-keyword)',
  string: 'var(--ne-syntax-string)',
  number: 'var(--ne-syntax-number)',
  functionName: 'var(--ne-syntax-function)',
  typeName: 'var(--ne-syntax-type)',
  danger: 'var(--ne-danger)',
  activeLine: 'var(--ne-active-line)',
  activeLineGutter: 'var(--ne-active-line-gutter)',
  gutterBackground: 'var(--ne-gutter-bg)',
  gutterText: 'var(--ne-gutter-text)',
  bracket: 'var(--ne-bracket)',
  searchMatch: 'var(--ne-search-match)',
  searchMatchSelected: 'var(--ne-search-match-selected)',
  inputBackground: 'var(--ne-input-bg)',
  inputBorder: 'var(--ne-input-border)',
} as const;

function editorRules(theme: ThemeId): Extension {
  const p = c;
  const field = {
    background: p.inputBackground,
    border: `1px solid ${p.inputBorder}`,
    borderRadius: '4px',
    color: p.text,
    padding: '2px 6px',
  };
  return EditorView.theme(
    {
      '&': { color: p.text, backgroundColor: p.background, caretColor: p.accent },
      '&.cm-focused': { outline: 'none' },
      // The size and the font stack come from the style sheet's properties,
      // so a font-size step restyles every editor without touching its
      // configuration, and the stack is trimmed once for every editor.
      '.cm-scroller': {
        fontFamily: 'var(--ne-editor-family, var(--ne-editor-font))',
        lineHeight: '1.6',
        fontSize: 'var(--ne-editor-font-size, 15px)',
      },
      '.cm-content': { caretColor: p.accent },
      '.cm-cursor, .cm-dropCursor': { borderLeft: `2px solid ${p.accent}` },
      ['.cm-selectionBackground, ' +
      '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, ' +
      '.cm-content ::selection']: { backgroundColor: p.selection },
      '.cm-activeLine': { backgroundColor: p.activeLine },
      '.cm-gutters': { backgroundColor: p.gutterBackground, color: p.gutterText, border: 'none' },
      '.cm-activeLineGutter': { backgroundColor: p.activeLineGutter, color: p.text },
      '.cm-matchingBracket, &.cm-focused .cm-matchingBracket': {
        backgroundColor: p.bracket,
        outline: `1px solid ${p.accent}`,
      },
      '.cm-nonmatchingBracket, &.cm-focused .cm-nonmatchingBracket': { color: p.danger },
      '.cm-searchMatch': { backgroundColor: p.searchMatch },
      '.cm-searchMatch.cm-searchMatch-selected': {
        backgroundColor: p.searchMatchSelected,
        outline: `1px solid ${p.accent}`,
      },
      '.cm-panels': { backgroundColor: p.panelBackground, color: p.text },
      // The find bar is the style sheet's (ne-find); the library's go-to-line field is styled here.
      '.cm-textfield': field,
    },
    { dark: theme === 'night' },
  );
}

function highlightStyle(themeType: 'light' | 'dark'): HighlightStyle {
  const p = c;
  return HighlightStyle.define(
    [
      { tag: [t.comment, t.lineComment, t.blockComment, t.docComment], color: p.comment, fontStyle: 'italic' },
      {
        tag: [t.keyword, t.operatorKeyword, t.controlKeyword, t.definitionKeyword, t.moduleKeyword, t.modifier, t.self],
        color: p.keyword,
      },
      { tag: [t.string, t.special(t.string), t.character, t.regexp, t.escape, t.color], color: p.string },
      { tag: [t.number, t.integer, t.float, t.bool, t.null, t.atom, t.literal], color: p.number },
      {
        tag: [t.function(t.variableName), t.function(t.propertyName), t.labelName, t.macroName],
        color: p.functionName,
      },
      { tag: [t.typeName, t.className, t.namespace, t.tagName, t.unit], color: p.typeName },
      {
        tag: [
          t.definition(t.variableName),
          t.definition(t.propertyName),
          t.constant(t.variableName),
          t.local(t.variableName),
        ],
        color: p.functionName,
      },
      {
        tag: [t.heading, t.heading1, t.heading2, t.heading3, t.heading4, t.heading5, t.heading6],
        color: p.text,
        fontWeight: '700',
      },
      { tag: t.strong, fontWeight: '700' },
      { tag: t.emphasis, fontStyle: 'italic' },
      { tag: [t.link, t.url], color: p.accent, textDecoration: 'underline' },
      { tag: t.monospace, color: p.string },
      { tag: t.quote, color: p.comment },
      { tag: [t.meta, t.documentMeta, t.annotation, t.processingInstruction], color: p.comment },
      { tag: [t.invalid, t.deleted], color: p.danger },
      { tag: t.inserted, color: p.string },
      { tag: t.changed, color: p.number },
      { tag: [t.contentSeparator, t.list], color: p.keyword },
    ],
    { themeType },
  );
}

// The theme's name on the editor's element picks the tokens' values there.
export const inkTheme: Extension = [editorRules('ink'), EditorView.editorAttributes.of({ 'data-theme': 'ink' })];
export const nightTheme: Extension = [editorRules('night'), EditorView.editorAttributes.of({ 'data-theme': 'night' })];
export const inkHighlightStyle: HighlightStyle = highlightStyle('light');
export const nightHighlightStyle: HighlightStyle = highlightStyle('dark');

const inkHighlighting = highlighting(inkHighlightStyle, 'light');
const nightHighlighting = highlighting(nightHighlightStyle, 'dark');

/** Editor rules of a theme; anything but `ink` means night. */
export function themeRules(theme: ThemeId | string): Extension {
  return theme === 'ink' ? inkTheme : nightTheme;
}

/** Highlighting in a theme's highlight style; anything but `ink` means night. */
export function themeHighlighting(theme: ThemeId | string): Extension {
  return theme === 'ink' ? inkHighlighting : nightHighlighting;
}
