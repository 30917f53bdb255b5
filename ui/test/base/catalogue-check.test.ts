import { describe, expect, test } from 'vitest';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { placeholderProblems } from '../../../scripts/i18n/placeholders.mjs';

const root = path.resolve(__dirname, '../../..');

describe('a translation keeps the English placeholders', () => {
  // [what, entry, whether it is sound]
  const cases: [string, Parameters<typeof placeholderProblems>[0], boolean][] = [
    ['same names', { ctx: 'a', msgid: 'Close ${name}', msgstr: ['${name} schließen'] }, true],
    ['a name left out', { ctx: 'a', msgid: 'Could not save ${name}: ${reason}', msgstr: ['Fehler: ${reason}'] }, false],
    ['a name renamed', { ctx: 'a', msgid: 'Close ${name}', msgstr: ['${Name} schließen'] }, false],
    ['a name added', { ctx: 'a', msgid: 'Saved', msgstr: ['${name} gespeichert'] }, false],
    [
      'a plural whose singular names no count',
      { ctx: 'a', msgid: '1 word', plural: '${count} words', msgstr: ['1 Wort', '${count} Wörter'] },
      true,
    ],
    [
      'a plural form that tells its count in words',
      { ctx: 'a', msgid: '${count} file', plural: '${count} files', msgstr: ['eine Datei', '${count} Dateien'] },
      true,
    ],
    [
      'a plural form without a name other than the count',
      {
        ctx: 'a',
        msgid: '${n} of ${count} word',
        plural: '${n} of ${count} words',
        comments: ['the count is ${count}'],
        msgstr: ['${n} von einem Wort', '${count} Wörter'],
      },
      false,
    ],
    ['host: the same directives', { msgid: 'Could not start: %s\n', msgstr: ['Kein Start: %s\n'] }, true],
    ['host: a directive changed', { msgid: 'Could not start: %s\n', msgstr: ['Kein Start: %d\n'] }, false],
    ['host: a directive dropped', { msgid: '%s of %d', msgstr: ['von %d'] }, false],
    ['host: a percent sign', { msgid: '%d%% done', msgstr: ['%d %% fertig'] }, true],
    ['untranslated', { ctx: 'a', msgid: 'Close ${name}', msgstr: [''] }, true],
  ];
  test.each(cases)('%s', (_, entry, sound) => {
    expect(placeholderProblems(entry).length === 0).toBe(sound);
  });
});

test('the build’s checker fails on a catalogue whose placeholders differ, naming the entry', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'tolvane-po-'));
  try {
    const header = 'msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n';
    const good = path.join(dir, 'good.po');
    const bad = path.join(dir, 'bad.po');
    writeFileSync(good, `${header}msgctxt "chrome.closeTab"\nmsgid "Close \${name}"\nmsgstr "\${name} schließen"\n`);
    writeFileSync(bad, `${header}msgctxt "chrome.closeTab"\nmsgid "Close \${name}"\nmsgstr "\${datei} schließen"\n`);
    const run = (file: string) =>
      spawnSync('node', [path.join(root, 'scripts/i18n/check-catalogs.mjs'), file], { encoding: 'utf8' });
    expect(run(good).status).toBe(0);
    const failed = run(bad);
    expect(failed.status).toBe(1);
    expect(failed.stderr).toContain('chrome.closeTab');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
