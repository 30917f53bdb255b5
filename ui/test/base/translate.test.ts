import { describe, expect, test } from 'vitest';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { catalogs } from 'virtual:tolvane-catalogs';
import { pickLocale } from '../../src/base/locale';
import { localize, type Catalog } from '../../src/base/translate';
import { strings } from '../../src/base/strings';
import { extractStrings } from '../../../scripts/i18n/strings-table.mjs';

const root = path.resolve(__dirname, '../../..');

describe('plural forms made from the catalogues', () => {
  // [language, count, form]
  const cases: [string, number, number][] = [
    ['de', 1, 0],
    ['de', 0, 1],
    ['fr', 0, 0],
    ['fr', 1, 0],
    ['fr', 2, 1],
    ['ja', 7, 0],
    ['ru', 1, 0],
    ['ru', 21, 0],
    ['ru', 3, 1],
    ['ru', 11, 2],
    ['ru', 25, 2],
    ['ar', 0, 0],
    ['ar', 1, 1],
    ['ar', 2, 2],
    ['ar', 4, 3],
    ['ar', 103, 3],
    ['ar', 11, 4],
    ['ar', 100, 5],
  ];
  test.each(cases)('%s: %i takes form %i', (language, count, form) => {
    expect(catalogs[language].plural(count)).toBe(form);
  });

  test('a plural text takes the form for its count, the count in the language’s digits', () => {
    const table = { chrome: { words: (count: number) => (count === 1 ? '1 word' : `${count} words`) } };
    localize(table, catalogs.ar, 'ar');
    const digits = new Intl.NumberFormat('ar');
    expect([1, 2, 4, 11].map((n) => table.chrome.words(n))).toEqual([
      'كلمة واحدة',
      'كلمتان',
      `${digits.format(4)} كلمات`,
      `${digits.format(11)} كلمة`,
    ]);
  });
});

describe('falling back to English', () => {
  const catalog: Catalog = {
    plural: (n) => Number(n !== 1),
    messages: { 'a.done': 'Fertig', 'a.saved': ['Gespeichert: ', 0], 'a.moved': 'no function here' },
  };

  test('texts the catalogue lacks, or gives in the wrong shape, stay English', () => {
    const table = {
      a: {
        done: 'Done',
        saved: (name: string) => `Saved ${name}`,
        missing: 'Missing',
        moved: (name: string) => `Moved ${name}`,
        closed: (name: string) => `Closed ${name}`,
      },
    };
    localize(table, catalog, 'de');
    expect([table.a.done, table.a.saved('x.md'), table.a.missing, table.a.moved('y'), table.a.closed('z')]).toEqual([
      'Fertig',
      'Gespeichert: x.md',
      'Missing',
      'Moved y',
      'Closed z',
    ]);
  });

  test.each([
    [['de_DE.UTF-8', 'de_DE', 'de', 'C'], 'de'],
    [['pt-BR', 'pt', 'en'], 'pt_BR'],
    [['pt_PT'], 'pt_BR'],
    [['fr_CA.UTF-8@euro'], 'fr'],
    [['en_US.UTF-8', 'de'], 'en'],
    [['zh_TW', 'zh'], 'zh_CN'],
    [['zh-HK'], 'en'],
    [['sv_SE', 'nb', 'C'], 'en'],
    [['C.UTF-8', 'ja'], 'ja'],
    [[], 'en'],
  ])('languages %j show %s', (names, language) => {
    expect(pickLocale(names).language).toBe(language);
  });

  test('Arabic is right to left, with a BCP 47 tag', () => {
    expect(pickLocale(['ar_EG.UTF-8'])).toMatchObject({ language: 'ar', tag: 'ar', dir: 'rtl' });
    expect(pickLocale(['pt_BR'])).toMatchObject({ tag: 'pt-BR', dir: 'ltr' });
  });
});

describe('the translation template', () => {
  // Every text of the table (a string, or a function that builds one) is one
  // the extractor writes into the template, unless it only joins values.
  const builtOnly = new Set(['app.version', 'documents.quitUnsavedList', 'store.salvaged', 'workspace.titleSeparator']);

  test('holds every text of the strings table', () => {
    const extracted = new Set(
      extractStrings(readFileSync(path.join(root, 'ui/src/base/strings.ts'), 'utf8')).map((e) => e.ctx),
    );
    const leaves: string[] = [];
    const walk = (node: object, at: string) => {
      for (const [key, value] of Object.entries(node)) {
        const here = at ? `${at}.${key}` : key;
        if (value !== null && typeof value === 'object') walk(value, here);
        else leaves.push(here);
      }
    };
    walk(strings, '');
    const missing = leaves.filter((leaf) => !extracted.has(leaf) && !builtOnly.has(leaf));
    expect(missing).toEqual([]);
  });
});
