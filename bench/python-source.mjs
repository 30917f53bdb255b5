// The Python sources the many-files benchmarks open (bench/many.bench.mjs, bench/screen.sh).

/** A Python source of about `bytes` bytes, its first line naming it. */
export function pythonSource(name, bytes) {
  const parts = [`# ${name}\nimport os\nimport sys\n\n`];
  let size = parts[0].length;
  for (let i = 0; size < bytes; i++) {
    const block =
      `class Item${i}(object):\n    """An item with a value and a label."""\n\n` +
      `    def __init__(self, value=${i}, label="item ${i}"):\n        self.value = value\n        self.label = label\n\n` +
      `    def scaled(self, factor):\n        # every value grows by the factor\n        return [self.value * factor for _ in range(${(i % 7) + 1})]\n\n`;
    parts.push(block);
    size += block.length;
  }
  return parts.join('').slice(0, bytes);
}
