import { describe, it, expect } from 'vitest';
describe('test environment', () => {
  it('has a DOM', () => { expect(document.createElement('div').tagName).toBe('DIV'); });
});
