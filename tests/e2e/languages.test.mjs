// The editor in the user's language: started with LANGUAGE=de, ja or ar, the
// host's menus (read off the menu bar's own items), the page, a dialog of it
// and a toast are in that language; Arabic mirrors the chrome, the tab strip
// starting at the right, while each editor line keeps its own direction.
import assert from 'node:assert/strict';
import { story, typeInEditor, waitFor, waitToast } from './support/app.mjs';

const cases = [
  {
    language: 'de',
    tag: 'de',
    dir: 'ltr',
    menus: ['_Datei', '_Bearbeiten', 'F_ormat', '_Ansicht', '_Fenster', '_Hilfe'],
    fileItem: 'Speichern _unter…',
    openButton: 'Datei öffnen',
    prefsTitle: 'Einstellungen',
    toast: 'Schriftgröße 16',
    words: '4 Wörter',
  },
  {
    language: 'ja',
    tag: 'ja',
    dir: 'ltr',
    menus: ['ファイル(_F)', '編集(_E)', '書式(_O)', '表示(_V)', 'ウィンドウ(_W)', 'ヘルプ(_H)'],
    fileItem: '名前を付けて保存(_A)…',
    openButton: 'ファイルを開く',
    prefsTitle: '設定',
    toast: 'フォントサイズ 16',
    words: '4 語',
  },
  {
    language: 'ar',
    tag: 'ar',
    dir: 'rtl',
    menus: ['_ملف', 'ت_حرير', 'تن_سيق', '_عرض', '_نافذة', 'م_ساعدة'],
    fileItem: 'حفظ _باسم…',
    openButton: 'فتح ملف',
    prefsTitle: 'التفضيلات',
    toast: 'حجم الخط ١٦',
    words: '٤ كلمات',
  },
];

for (const c of cases) {
  story(
    `LANGUAGE=${c.language}: menus, page, dialog and toast in that language`,
    { env: { LANGUAGE: c.language, LC_ALL: 'C.UTF-8', LANG: 'C.UTF-8' } },
    async ({ app, desktop }) => {
      const menus = await app.invoke('automation.menuLabels');
      assert.deepEqual(
        menus.map((m) => m.label),
        c.menus,
      );
      assert.ok(menus[0].items.includes(c.fileItem), `File menu: ${JSON.stringify(menus[0].items)}`);

      const page = await app.exec(`return {
        lang: document.documentElement.lang,
        dir: document.documentElement.dir,
        open: document.querySelector('.ne-empty-open')?.textContent,
      };`);
      assert.deepEqual(page, { lang: c.tag, dir: c.dir, open: c.openButton });

      // The preferences sheet, opened from the keyboard.
      await desktop.key('ctrl+comma');
      const title = await waitFor(
        () => app.exec(`return document.querySelector('.ne-prefs:not([hidden]) .ne-prefs-title')?.textContent`),
        { what: 'the preferences sheet' },
      );
      assert.equal(title, c.prefsTitle);
      await desktop.key('Escape');

      await desktop.key('ctrl+plus');
      await waitToast(app, c.toast);

      // A new document: the tab strip's place and each line's direction.
      await desktop.key('ctrl+n');
      await waitFor(() => app.exec(`return !!document.querySelector('.cm-editor:not([hidden]) .cm-content')`), {
        what: 'an editor',
      });
      await typeInEditor(app, 'hello world');
      await desktop.key('Return');
      await typeInEditor(app, 'مرحبا بالعالم');
      await waitFor(() =>
        app.exec(`return document.querySelectorAll('.cm-editor:not([hidden]) .cm-line').length === 2`),
      );
      const layout = await app.exec(`
        const tab = document.querySelector('.ne-tab').getBoundingClientRect();
        const lines = [...document.querySelectorAll('.cm-editor:not([hidden]) .cm-line')];
        return {
          tabAtRight: tab.left > window.innerWidth / 2,
          lines: lines.map((l) => getComputedStyle(l).direction),
        };`);
      assert.deepEqual(layout, { tabAtRight: c.dir === 'rtl', lines: ['ltr', 'rtl'] });
      // Four words: Arabic's plural form for three to ten, its own digits.
      const counted = (w) => w === c.words;
      let status = [];
      await waitFor(
        async () => {
          status = await app.exec(`return [...document.querySelectorAll('.ne-status')].map((e) => e.textContent)`);
          return status.some(counted);
        },
        { what: `the word count in ${JSON.stringify(status)}` },
      ).catch(() => assert.fail(`status bar: ${JSON.stringify(status)}`));
    },
  );
}
