import { beforeEach, describe, expect, it } from 'vitest';
import { createNotices } from '../../src/chrome/notices';

const shown = () =>
  [...document.querySelectorAll('.ne-notice')].map((n) => ({
    title: n.querySelector('.ne-notice-title')?.textContent,
    lines: [...n.querySelectorAll('li')].map((li) => li.textContent),
  }));

describe('notices', () => {
  beforeEach(() => {
    document.body.innerHTML = '';
  });

  it('stay side by side until each is dismissed, file names shown as text', () => {
    const notices = createNotices();
    const first = notices.show({
      title: 'Two files were not reopened:',
      lines: ['<img src=x onerror=alert(1)>.md: gone', 'b.md: gone'],
    });
    notices.show({ title: 'The preferences file was moved aside.' });
    expect(shown()).toEqual([
      { title: 'Two files were not reopened:', lines: ['<img src=x onerror=alert(1)>.md: gone', 'b.md: gone'] },
      { title: 'The preferences file was moved aside.', lines: [] },
    ]);
    expect(document.querySelector('img')).toBeNull();

    first.close();
    expect(shown().map((n) => n.title)).toEqual(['The preferences file was moved aside.']);
    document.querySelector<HTMLButtonElement>('.ne-notice-close')!.click();
    expect(shown()).toEqual([]);
  });
});
