// What the writer's aids take from the preferences and the word counter:
// focus and typewriter modes for the editors, the status bar's counts
// beyond the total, and the session goal's entries in the palette.

import type { SelectionRange, Text } from '@codemirror/state';
import { strings } from '../base/strings';
import type { DocumentRecord } from '../base/types';
import type { PaletteEntry } from '../chrome/palette';
import type { WritingModes } from '../editor/editor';
import type { Prefs } from './prefs';

export function writingModesOf(prefs: Pick<Prefs, 'focus' | 'focusSentence' | 'typewriter'>): WritingModes {
  return {
    focus: prefs.focus ? (prefs.focusSentence ? 'sentence' : 'paragraph') : null,
    typewriter: prefs.typewriter,
  };
}

export interface WritingCounter {
  selectionWords?(docId: string, doc: Text, ranges: readonly SelectionRange[], markdown?: boolean): number;
  sessionWords?(docId: string): number;
}

/** The selection's words, the session's and its goal, and whether the text is prose to read. */
export function writingCounts(
  counter: WritingCounter,
  goal: number | undefined,
  doc: DocumentRecord,
  text: Text,
  selected: readonly SelectionRange[],
  markdown: boolean,
) {
  // A file still opening has only its first screen: no counts rather than wrong ones.
  const counting = !doc.opening;
  return {
    selectedWords:
      counting && selected.length > 0 ? (counter.selectionWords?.(doc.id, text, selected, markdown) ?? null) : null,
    sessionWords: counting ? (counter.sessionWords?.(doc.id) ?? 0) : 0,
    goal: goal ?? 0,
    prose: markdown || doc.languageId === 'plaintext',
  };
}

/** The goals offered, the one set now marked. */
export function goalEntries(goals: readonly PaletteEntry[], current: number): PaletteEntry[] {
  return goals.map((c) => (c.id === `goal.set:${current}` ? { ...c, hint: strings.commands.current } : c));
}

/** What a number typed into the palette offers: in the goal's picker a goal, anywhere else a line. */
export function numberEntry(goalPicker: boolean, n: number): PaletteEntry | null {
  if (!goalPicker) return { id: `go.line:${n}`, title: strings.chrome.goToLine(n) };
  return n < 1e6 ? { id: `goal.set:${n}`, title: strings.commands.goalWords(n) } : null;
}
