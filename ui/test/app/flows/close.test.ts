/// <reference types="node" />
// The question asked before unsaved changes are lost: the host's box with
// three buttons, or two confirm boxes in a browser.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { UnsavedChoice } from '../../../src/app/documents';
import { createFlowsFixture, type FlowsFixture } from '../../support/flows-fixture';

describe('the unsaved-changes question', () => {
  let fx: FlowsFixture;
  beforeEach(async () => {
    fx = await createFlowsFixture();
  });
  afterEach(() => fx.dispose());

  it('unsaved changes with the host: three buttons, the chosen index gives the answer', async () => {
    const cases: Array<[number | null, UnsavedChoice]> = [
      [0, 'save'],
      [1, 'discard'],
      [2, 'cancel'],
      [null, 'cancel'],
    ];
    for (const [index, expected] of cases) {
      fx.bridge!.answer('dialog.message', index);
      expect(await fx.flows.confirmUnsaved('notes.md')).toBe(expected);
    }
    expect(fx.bridge!.calls[0]).toEqual({
      name: 'dialog.message',
      args: {
        title: 'Tolvane',
        message: 'Save changes to notes.md before closing?',
        kind: 'warning',
        buttons: ['Save', "Don't Save", 'Cancel'],
      },
    });
  });
});

describe('the unsaved-changes question in a browser', () => {
  let page: FlowsFixture;
  beforeEach(async () => {
    page = await createFlowsFixture({ browser: true });
  });
  afterEach(() => page.dispose());

  it('OK saves; else a second box decides between discarding and keeping', async () => {
    const cases: Array<[boolean[], UnsavedChoice, string[]]> = [
      [[true], 'save', ['Save changes to a.md before closing?']],
      [[false, true], 'discard', ['Save changes to a.md before closing?', 'Close a.md without saving?']],
      [[false, false], 'cancel', ['Save changes to a.md before closing?', 'Close a.md without saving?']],
    ];
    for (const [answers, expected, texts] of cases) {
      page.confirms.length = 0;
      page.confirmAnswers.push(...answers);
      expect(await page.flows.confirmUnsaved('a.md')).toBe(expected);
      expect(page.confirms).toEqual(texts);
    }
  });
});
