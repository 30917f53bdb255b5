/// <reference types="node" />
// The page's list of encodings and the host's table are written on both
// sides: the host reads and writes by the id, the page offers and names them.
// This reads the host's table from its source and fails on any difference,
// order included (the pickers list them in the host's order).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { ENCODINGS, encodingName, isEncoding } from '../../src/base/encodings';

const HOST_TABLE = path.join(__dirname, '../../../host/src/documents/encodings.cpp');
// EncodingInfo{E::Windows1252, "windows-1252", "Windows-1252", "CP1252"},
const ROW = /EncodingInfo\{E::\w+, "([^"]*)", "([^"]*)", "[^"]*"\}/g;

function hostRows(): { id: string; label: string }[] {
  const source = readFileSync(HOST_TABLE, 'utf8');
  return [...source.matchAll(ROW)].map((m) => ({ id: m[1], label: m[2] }));
}

describe('encodings', () => {
  it('lists exactly the host table, in its order, under the same names', () => {
    const host = hostRows();
    // A table the pattern no longer reads must not pass as an empty match.
    expect(host.length).toBeGreaterThan(4);
    expect(ENCODINGS.map((e) => ({ id: e.id, label: e.label }))).toEqual(host);
  });

  it('knows the ids and names them; an unknown id is not taken for UTF-8', () => {
    expect(isEncoding('koi8-r')).toBe(true);
    expect(encodingName('shift_jis')).toBe('Shift_JIS');
    expect(isEncoding('latin1')).toBe(false);
    expect(encodingName('latin1')).toBe('latin1');
  });
});
