import { describe, expect, test } from 'vitest';
import { cleanSvg, drawDiagrams } from '../../src/read/diagrams';
import { renderMarkdown } from '../../src/read/render';

async function article(markdown: string): Promise<HTMLElement> {
  const { html } = await renderMarkdown(markdown);
  const root = document.createElement('article');
  root.innerHTML = html;
  document.body.append(root);
  return root;
}

describe('diagrams', () => {
  test('a mermaid block becomes its drawing in place, its line mark kept; a broken one shows its source and why', async () => {
    const root = await article(
      [
        'Before.',
        '',
        '```mermaid',
        'graph TD',
        '  A[First box] --> B[Second box]',
        '```',
        '',
        '```mermaid',
        'graph TD',
        '  A -->',
        '```',
        '',
        '```js',
        'x',
        '```',
      ].join('\n'),
    );
    await drawDiagrams(root);
    const figure = root.querySelector('figure.ne-diagram');
    expect(figure?.querySelector('svg')?.textContent).toMatch(/First box[\s\S]*Second box/);
    expect(figure?.getAttribute('data-line')).toBe('3');
    const failed = root.querySelector('.ne-diagram-error');
    expect(failed?.querySelector('code')?.textContent).toBe('graph TD\n  A -->\n');
    expect(failed?.querySelector('p')?.textContent).toMatch(/^This diagram could not be drawn: Error at line 2/);
    // Other code stays code; drawing again changes nothing.
    expect(root.querySelector('code.language-js')?.textContent).toBe('x\n');
    const drawn = root.innerHTML;
    await drawDiagrams(root);
    expect(root.innerHTML).toBe(drawn);
    root.remove();
  });

  test('what goes in the page holds nothing that runs and no link out', () => {
    const svg = cleanSvg(
      document,
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" onload="alert(1)">' +
        '<script>alert(2)</script><foreignObject><img src="x" onerror="alert(3)"/></foreignObject>' +
        '<a href="javascript:alert(4)"><text onclick="alert(5)">label</text></a><use xlink:href="#marker"/>' +
        '<a xlink:href="https://elsewhere.example/">out</a></svg>',
    );
    const markup = svg?.outerHTML ?? '';
    expect(markup).toContain('label');
    expect(markup).toContain('href="#marker"');
    expect(markup).not.toMatch(/alert|script|foreignObject|onerror|onload|onclick|elsewhere/i);
    expect(cleanSvg(document, '<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>')).toBeNull();
  });
});
