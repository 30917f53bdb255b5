// The two editor themes, `ink` (light) and `night` (dark): one set of editor
// rules and one highlight style per palette. Everything a rule does not name
// falls back to the library's light or dark defaults.

import { EditorView } from '@codemirror/view';
import type { Extension } from '@codemirror/state';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

/** The two themes on screen. */
export type ThemeId = 'night' | 'ink';
/** The theme preference: one of the themes, or the system's scheme. */
export type ThemePref = ThemeId | 'system';
export const THEME_PREFS: readonly ThemePref[] = ['system', 'ink', 'night'];

export interface EditorPalette {
  background: string;
  text: string;
  comment: string;
  keyword: string;
  string: string;
  number: string;
  functionName: string;
  typeName: string;
  accent: string;
  danger: string;
  selection: string;
  activeLine: string;
  gutterBackground: string;
  gutterText: string;
  bracket: string;
  searchMatch: string;
  searchMatchSelected: string;
  panelBackground: string;
  panelBorder: string;
  inputBackground: string;
  inputBorder: string;
}

export const inkPalette: Readonly<EditorPalette> = Object.freeze({
  background: '#F5EFE4',
  text: '#2A241C',
  comment: '#6A5D4E',
  keyword: '#762A56',
  string: '#2C5D37',
  number: '#86470C',
  functionName: '#4A3678',
  typeName: '#125B66',
  accent: '#8C4A12',
  danger: '#A12A20',
  selection: '#E6D0AC',
  activeLine: '#EFE6D6',
  gutterBackground: '#EDE3D2',
  gutterText: '#6B5F50',
  bracket: '#E9D9C0',
  searchMatch: '#F3D9A4',
  searchMatchSelected: '#EBC177',
  panelBackground: '#ECE3D3',
  panelBorder: '#D8C8B0',
  inputBackground: '#FBF6EC',
  inputBorder: '#CDBBA1',
});

export const nightPalette: Readonly<EditorPalette> = Object.freeze({
  background: '#15171C',
  text: '#E7E9EC',
  comment: '#868FA1',
  keyword: '#C792EA',
  string: '#9ECE6A',
  number: '#E5C07B',
  functionName: '#82AAFF',
  typeName: '#7FDBCA',
  accent: '#E0AF68',
  danger: '#F28B82',
  selection: '#3D4A61',
  activeLine: '#1A1E26',
  gutterBackground: '#191C22',
  gutterText: '#8A93A6',
  bracket: '#2C3441',
  searchMatch: '#4D421C',
  searchMatchSelected: '#6B5A26',
  panelBackground: '#1B1F27',
  panelBorder: '#2B313C',
  inputBackground: '#111318',
  inputBorder: '#343B47',
});

export const editorFontStack =
  'ui-monospace, "SF Mono", SFMono-Regular, Menlo, Consolas, "Cascadia Mono", "JetBrains Mono", monospace';

function editorRules(p: EditorPalette, dark: boolean): Extension {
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
      // The size comes from the style sheet's property, so a font-size step
      // restyles every editor without touching its configuration.
      '.cm-scroller': {
        fontFamily: editorFontStack,
        lineHeight: '1.6',
        fontSize: 'var(--ne-editor-font-size, 15px)',
      },
      '.cm-content': { caretColor: p.accent },
      '.cm-cursor, .cm-dropCursor': { borderLeft: `2px solid ${p.accent}` },
      [
        '.cm-selectionBackground, ' +
        '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, ' +
        '.cm-content ::selection'
      ]: { backgroundColor: p.selection },
      '.cm-activeLine': { backgroundColor: p.activeLine },
      '.cm-gutters': { backgroundColor: p.gutterBackground, color: p.gutterText, border: 'none' },
      '.cm-activeLineGutter': { backgroundColor: p.activeLine, color: p.text },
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
      '.cm-panel.cm-search': { padding: '6px 10px', borderBottom: `1px solid ${p.panelBorder}` },
      // `background` (not just the colour) so the library's button gradient goes.
      '.cm-search input, .cm-search button, .cm-textfield': field,
      '.cm-search button': { cursor: 'pointer' },
      '.cm-search label': { color: p.comment, fontSize: '12px' },
    },
    { dark },
  );
}

function highlightStyle(p: EditorPalette, themeType: 'light' | 'dark'): HighlightStyle {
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

export const inkTheme: Extension = editorRules(inkPalette, false);
export const nightTheme: Extension = editorRules(nightPalette, true);
export const inkHighlightStyle: HighlightStyle = highlightStyle(inkPalette, 'light');
export const nightHighlightStyle: HighlightStyle = highlightStyle(nightPalette, 'dark');

const inkHighlighting = syntaxHighlighting(inkHighlightStyle);
const nightHighlighting = syntaxHighlighting(nightHighlightStyle);

/** Editor rules of a theme; anything but `ink` means night. */
export function themeRules(theme: ThemeId | string): Extension {
  return theme === 'ink' ? inkTheme : nightTheme;
}

/** `syntaxHighlighting` of a theme's highlight style; anything but `ink` means night. */
export function themeHighlighting(theme: ThemeId | string): Extension {
  return theme === 'ink' ? inkHighlighting : nightHighlighting;
}
