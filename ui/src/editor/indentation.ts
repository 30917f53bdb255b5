// A document's indentation: whether it indents with tabs or spaces, by how
// many columns, and how wide a tab shows. It is read from the file's own
// lines when the file opens (a file indented with tabs keeps getting tabs),
// an empty file takes its language's habit, and `.editorconfig` settings
// and the user's choice in the status bar come on top.

import { EditorSelection, EditorState, type Extension, type StateCommand } from '@codemirror/state';
import { indentUnit, getIndentUnit } from '@codemirror/language';
import { indentLess, indentMore } from '@codemirror/commands';
import type { KeyBinding } from '@codemirror/view';

import type { Indentation } from '../base/types';
import { strings } from '../base/strings';

export type { Indentation };

export const DEFAULT_INDENTATION: Readonly<Indentation> = Object.freeze({ style: 'space', size: 4, tabWidth: 4 });

/** Sizes offered in the status bar's picker. */
export const INDENT_SIZES: readonly number[] = [2, 3, 4, 8];

// Languages whose files are written with other than four spaces by habit.
// Go and Makefiles indent with tabs; the web languages, YAML and the
// Ruby family with two spaces.
const CONVENTIONS: Readonly<Record<string, Pick<Indentation, 'style' | 'size'>>> = {
  go: { style: 'tab', size: 4 },
  makefile: { style: 'tab', size: 4 },
  yaml: { style: 'space', size: 2 },
  json: { style: 'space', size: 2 },
  javascript: { style: 'space', size: 2 },
  html: { style: 'space', size: 2 },
  css: { style: 'space', size: 2 },
  less: { style: 'space', size: 2 },
  sass: { style: 'space', size: 2 },
  vue: { style: 'space', size: 2 },
  svelte: { style: 'space', size: 2 },
  angular: { style: 'space', size: 2 },
  xml: { style: 'space', size: 2 },
  ruby: { style: 'space', size: 2 },
  crystal: { style: 'space', size: 2 },
  elixir: { style: 'space', size: 2 },
  nix: { style: 'space', size: 2 },
  dart: { style: 'space', size: 2 },
  scala: { style: 'space', size: 2 },
  lua: { style: 'space', size: 2 },
  terraform: { style: 'space', size: 2 },
  graphql: { style: 'space', size: 2 },
  pug: { style: 'space', size: 2 },
  coffeescript: { style: 'space', size: 2 },
};

/**
 * The indentation a new or empty document of a language gets; `fallback`
 * (the user's default) for a language with no habit of its own.
 */
export function conventionFor(languageId: string, fallback: Indentation = DEFAULT_INDENTATION): Indentation {
  const habit = CONVENTIONS[languageId];
  if (!habit) return { ...fallback };
  // A tab is shown as wide as the user's default.
  if (habit.style === 'tab') return { style: 'tab', size: fallback.tabWidth, tabWidth: fallback.tabWidth };
  return { style: habit.style, size: habit.size, tabWidth: habit.size };
}

// Enough of a text to judge it by; a huge file is judged by its opening.
const SAMPLE_CHARS = 256 * 1024;
const SAMPLE_LINES = 2000;

/**
 * The indentation a text uses, or null when its lines show none (no line
 * starts with white space before some text). Tabs win when more lines start
 * with a tab than with spaces. The space size is the step seen most often
 * between the indents of neighbouring lines: the indents themselves mislead
 * when a file's code starts deep (a class body), the steps do not. A step of
 * one space is ignored (a block comment's star lines), as are steps above 8.
 */
export function detectIndentation(text: string): Pick<Indentation, 'style' | 'size'> | null {
  const sample = text.length > SAMPLE_CHARS ? text.slice(0, SAMPLE_CHARS) : text;
  let tabLines = 0;
  let spaceLines = 0;
  const steps = new Map<number, number>();
  let previous = 0;
  let lines = 0;
  let start = 0;
  while (start <= sample.length && lines < SAMPLE_LINES) {
    let end = sample.indexOf('\n', start);
    if (end < 0) end = sample.length;
    lines++;
    const line = sample.slice(start, end);
    start = end + 1;
    if (line.trim() === '') continue;
    if (line[0] === '\t') {
      tabLines++;
      continue;
    }
    let spaces = 0;
    while (line.charCodeAt(spaces) === 32) spaces++;
    // Mixed lines (spaces then a tab) say nothing clear either way.
    if (line[spaces] === '\t') continue;
    if (spaces > 0) spaceLines++;
    const step = Math.abs(spaces - previous);
    if (step > 1 && step <= 8) steps.set(step, (steps.get(step) ?? 0) + 1);
    previous = spaces;
  }
  if (tabLines === 0 && spaceLines === 0) return null;
  if (tabLines > spaceLines) return { style: 'tab', size: DEFAULT_INDENTATION.tabWidth };
  let best = 0;
  let bestCount = 0;
  // Ties go to the smaller step: a 2-space file with some 4-space jumps.
  for (const [step, count] of [...steps].sort((a, b) => a[0] - b[0])) {
    if (count > bestCount) {
      best = step;
      bestCount = count;
    }
  }
  if (best === 0) return tabLines > 0 ? { style: 'tab', size: DEFAULT_INDENTATION.tabWidth } : null;
  return { style: 'space', size: best };
}

/** A document's indentation from its text, or its language's habit when the text shows none. */
export function indentationFor(text: string, languageId: string, fallback?: Indentation): Indentation {
  const convention = conventionFor(languageId, fallback);
  const seen = detectIndentation(text);
  if (!seen) return convention;
  if (seen.style === 'tab') return { style: 'tab', size: convention.tabWidth, tabWidth: convention.tabWidth };
  return { style: 'space', size: seen.size, tabWidth: convention.tabWidth };
}

/** The unit the editor inserts for one level: a tab, or `size` spaces. */
export function unitText(ind: Indentation): string {
  return ind.style === 'tab' ? '\t' : ' '.repeat(Math.max(1, ind.size));
}

/** The editor configuration of an indentation. */
export function indentationExtension(ind: Indentation): Extension {
  const tabWidth = ind.style === 'tab' ? ind.size : ind.tabWidth;
  return [indentUnit.of(unitText(ind)), EditorState.tabSize.of(Math.max(1, tabWidth))];
}

/** The status bar's words for an indentation. */
export function indentationLabel(ind: Indentation): string {
  return ind.style === 'tab' ? strings.chrome.indentTabs(ind.size) : strings.chrome.indentSpaces(ind.size);
}

export function sameIndentation(a: Indentation | null | undefined, b: Indentation | null | undefined): boolean {
  return !!a && !!b && a.style === b.style && a.size === b.size && a.tabWidth === b.tabWidth;
}

/**
 * Tab without a selection: one indent unit at each cursor. With spaces, as
 * many as reach the next multiple of the unit, so that columns line up.
 */
export const insertIndentUnit: StateCommand = ({ state, dispatch }) => {
  if (state.readOnly) return false;
  const unit = getIndentUnit(state);
  const usesTab = state.facet(indentUnit).startsWith('\t');
  dispatch(
    state.update(
      state.changeByRange((range) => {
        const line = state.doc.lineAt(range.from);
        let column = 0;
        for (let i = line.from; i < range.from; i++) {
          column = line.text[i - line.from] === '\t' ? column + state.tabSize - (column % state.tabSize) : column + 1;
        }
        const insert = usesTab ? '\t' : ' '.repeat(unit - (column % unit) || unit);
        return {
          changes: { from: range.from, to: range.to, insert },
          range: EditorSelection.cursor(range.from + insert.length),
        };
      }),
      { scrollIntoView: true, userEvent: 'input.indent' },
    ),
  );
  return true;
};

/** Tab: the selected lines move in a level, or an indent unit goes in at the cursor. */
export const indentOrInsert: StateCommand = (target) =>
  target.state.selection.ranges.some((r) => !r.empty) ? indentMore(target) : insertIndentUnit(target);

/**
 * Tab and Shift+Tab. Escape then Tab still moves the focus out of the
 * editor: the editor lets the Tab after an Escape through by itself.
 */
export const indentKeymap: readonly KeyBinding[] = [{ key: 'Tab', run: indentOrInsert, shift: indentLess }];
