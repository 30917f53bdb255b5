import { describe, expect, it } from 'vitest';
import { LanguageSupport } from '@codemirror/language';
import {
  contentHeuristic,
  detectLanguage,
  guessCodeLanguage,
  interpreterOf,
  isOpenableName,
  languageByExtension,
  languageById,
  languageByInterpreter,
  languageByModelineName,
  modelineName,
  openableExtensions,
  sampleLines,
} from '../../src/editor/language-detection';
import { codeFenceAliases, hasLoader, languageRegistry } from '../../src/editor/language-registry';
import { codeLanguageDescription, loadLanguageSupport, resolveCodeLanguage } from '../../src/editor/language-support';
import { legacyModes, noLoader, packages } from '../../src/editor/language-loaders';

const lines = (n: number, make: (i: number) => string) => Array.from({ length: n }, (_, i) => make(i + 1));
const shortJson = '{\n  "name": "x",\n  "list": [1, 2],\n  "ok": true\n}';
// 30 lines whose two ends, joined, are not JSON (the array is still open).
const longJson = [
  '{',
  '  "items": [',
  ...lines(22, (i) => `    ${i},`),
  '    23',
  '  ],',
  '  "meta": {',
  '    "a": 1',
  '  }',
  '}',
].join('\n');

describe('registry', () => {
  it('holds the 92 languages in picker order', () => {
    expect(languageRegistry.map((l) => l.id)).toEqual([
      'javascript',
      'json',
      'html',
      'css',
      'markdown',
      'xml',
      'java',
      'cpp',
      'rust',
      'php',
      'sql',
      'python',
      'yaml',
      'angular',
      'vue',
      'svelte',
      'less',
      'sass',
      'shell',
      'dockerfile',
      'toml',
      'ini',
      'diff',
      'ruby',
      'perl',
      'lua',
      'go',
      'swift',
      'kotlin',
      'scala',
      'dart',
      'csharp',
      'objectivec',
      'powershell',
      'cmake',
      'makefile',
      'nix',
      'clojure',
      'haskell',
      'erlang',
      'elixir',
      'julia',
      'r',
      'latex',
      'protobuf',
      'graphql',
      'terraform',
      'groovy',
      'fsharp',
      'vb',
      'coffeescript',
      'pug',
      'handlebars',
      'jinja2',
      'nginx',
      'properties',
      'asn1',
      'brainfuck',
      'cobol',
      'crystal',
      'd',
      'fortran',
      'gherkin',
      'stylus',
      'tcl',
      'vbscript',
      'zig',
      'wasm',
      'spreadsheet',
      'purescript',
      'ocaml',
      'pascal',
      'mathematica',
      'smalltalk',
      'scheme',
      'racket',
      'prolog',
      'verilog',
      'vhdl',
      'ada',
      'lisp',
      'elm',
      'haxe',
      'livescript',
      'nsis',
      'http',
      'xquery',
      'turtle',
      'velocity',
      'modelica',
      'eiffel',
      'sparql',
    ]);
  });

  it('has 18 package supports, 63 legacy modes and 11 languages without highlighting', () => {
    const pkg = new Set<unknown>(Object.values(packages));
    const legacy = new Set<unknown>(Object.values(legacyModes));
    const kinds = { pkg: 0, legacy: 0, none: 0 };
    for (const l of languageRegistry) {
      if (pkg.has(l.load)) kinds.pkg++;
      else if (legacy.has(l.load)) kinds.legacy++;
      else if (l.load === noLoader) kinds.none++;
    }
    expect(kinds).toEqual({ pkg: 18, legacy: 63, none: 11 });
    expect(languageRegistry.filter((l) => !hasLoader(l)).map((l) => l.id)).toEqual([
      'ini',
      'makefile',
      'nix',
      'elixir',
      'graphql',
      'terraform',
      'handlebars',
      'zig',
      'purescript',
      'prolog',
      'ada',
    ]);
  });

  it('gives every extension to one entry, lower-case and without a dot', () => {
    const owners = new Map<string, string>();
    for (const l of languageRegistry) {
      for (const ext of l.exts) {
        expect(ext).toMatch(/^[a-z0-9]+$/);
        expect(owners.get(ext), `${ext} in ${l.id} and ${owners.get(ext)}`).toBeUndefined();
        owners.set(ext, l.id);
      }
    }
  });

  it('derives a frozen, sorted list of 160 openable extensions including txt', () => {
    expect(openableExtensions).toHaveLength(160);
    expect(Object.isFrozen(openableExtensions)).toBe(true);
    expect(new Set(openableExtensions).size).toBe(160);
    const byCode = [...openableExtensions].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    expect(openableExtensions).toEqual(byCode);
    expect(openableExtensions).toContain('txt');
    expect(languageByExtension('txt')).toBeNull();
    expect(Object.isFrozen(languageRegistry) && Object.isFrozen(languageRegistry[0].exts)).toBe(true);
  });

  it('has 17 fence aliases, each naming a language with highlighting', () => {
    expect(Object.keys(codeFenceAliases)).toHaveLength(17);
    for (const [alias, id] of Object.entries(codeFenceAliases)) {
      const lang = languageById(id);
      expect(lang && hasLoader(lang), alias).toBe(true);
    }
  });

  it('looks up ids exactly and extensions loosely', () => {
    expect(languageById('python')?.name).toBe('Python');
    expect(languageById('Python')).toBeNull();
    expect(languageById('plaintext')).toBeNull();
    expect(languageByExtension('.PY')?.id).toBe('python');
    expect(languageByExtension('..py')).toBeNull();
    expect(languageByExtension('SCSS')?.id).toBe('sass');
  });
});

describe('openable names', () => {
  it.each([
    ['.npmrc', true],
    ['LICENSE', true],
    ['notes.', true],
    ['README', true],
    ['CMakeLists.txt', true],
    ['x.PY', true],
    ['a.txt', true],
    ['.bashrc', true],
    ['Dockerfile', true],
    ['nginx.conf', true],
    ['Cargo.lock', true],
    ['.env', true],
    ['photo.png', false],
    ['notes.rst', false],
    ['archive.tar.gz', false],
    ['Cargo.LOCK', true],
    ['other.lock', false],
  ])('%s → %s', (name, openable) => {
    expect(isOpenableName(name)).toBe(openable);
  });
});

describe('detection by file name and extension', () => {
  it.each([
    ['/w/README', 'markdown', 'filename'],
    ['/w/readme', 'markdown', 'filename'],
    ['CHANGELOG', 'markdown', 'filename'],
    ['/w/CMakeLists.txt', 'cmake', 'filename'],
    ['/w/Cargo.lock', 'toml', 'filename'],
    ['/home/u/.bashrc', 'shell', 'filename'],
    ['/w/.env', 'ini', 'filename'],
    ['/w/GNUmakefile', 'makefile', 'filename'],
    ['/etc/nginx/nginx.conf', 'nginx', 'filename'],
    ['C:\\src\\x.PY', 'python', 'extension'],
    ['C:\\src/mixed\\main.rs', 'rust', 'extension'],
    ['/w/app.tsx', 'javascript', 'extension'],
    ['/w/build.dockerfile', 'dockerfile', 'extension'],
    ['/w/Header.H', 'cpp', 'extension'],
    ['/w/notes.txt', 'plaintext', 'none'],
    ['/w/photo.png', 'plaintext', 'none'],
    ['/w/.npmrc', 'plaintext', 'none'],
    ['/w/notes.', 'plaintext', 'none'],
    ['/w/README/', 'plaintext', 'none'],
    ['', 'plaintext', 'none'],
  ])('%s → %s (%s)', (path, id, confidence) => {
    expect(detectLanguage(path, ['nothing to see here'])).toEqual({ id, confidence });
  });

  it('lets the file name win over the first line and the content', () => {
    expect(detectLanguage('/w/x.rb', ['#!/bin/sh', 'package main', 'func x'])).toEqual({
      id: 'ruby',
      confidence: 'extension',
    });
  });
});

describe('overrides', () => {
  const overrides = { '/a/b.md': 'python', '/a/c.md': 'no-such-language' };
  it.each([
    ['/a/b.md', 'python', 'override'],
    ['/a/c.md', 'no-such-language', 'override'],
    ['/a//b.md', 'markdown', 'extension'],
    ['/A/b.md', 'markdown', 'extension'],
    ['toString', 'plaintext', 'none'],
    ['constructor', 'plaintext', 'none'],
  ])('%s → %s (%s)', (path, id, confidence) => {
    expect(detectLanguage(path, [''], overrides)).toEqual({ id, confidence });
  });

  it('treats absent overrides as none', () => {
    expect(detectLanguage('/a/b.md', [''], undefined).id).toBe('markdown');
    expect(detectLanguage('/a/b.md', [''], null).id).toBe('markdown');
  });
});

describe('detection by first line', () => {
  it.each([
    ['#!/usr/bin/env -S python3 -u', 'python3', 'python'],
    ['#!/usr/local/bin/python3.11', 'python3.11', 'python'],
    ['#!/usr/bin/python2', 'python2', 'python'],
    ['#!/usr/bin/env ruby2.7', 'ruby2.7', 'ruby'],
    ['#!/usr/bin/env -S deno run', 'deno', 'javascript'],
    ['\uFEFF  #!/usr/bin/env node', 'node', 'javascript'],
    ['#! /usr/bin/perl -w', 'perl', 'perl'],
    ['#!/usr/bin/RUBY', 'RUBY', 'ruby'],
    ['#!/bin/bash', 'bash', 'shell'],
    ['#!/usr/bin/tclsh8.6', 'tclsh8.6', 'tcl'],
    ['#!/usr/bin/env racket', 'racket', 'racket'],
    ['#!C:\\tools\\php', 'php', 'php'],
    ['#!/usr/bin/env elixir', 'elixir', 'elixir'],
    ['#!/bin/env', null, 'plaintext'],
    ['#!/usr/bin/env -i -S', null, 'plaintext'],
    ['#!', null, 'plaintext'],
    ['#!   ', null, 'plaintext'],
    ['#!/usr/bin/', null, 'plaintext'],
    ['#!/usr/bin/awk -f', 'awk', 'plaintext'],
    ['# !/bin/sh', null, 'plaintext'],
  ])('%j → %s → %s', (first, interpreter, id) => {
    expect(interpreterOf(first)).toBe(interpreter);
    const result = detectLanguage('/usr/local/bin/tool', [first]);
    expect(result.id).toBe(id);
    expect(result.confidence).toBe(id === 'plaintext' ? 'none' : 'shebang');
  });

  it('reads the interpreter from the first line only', () => {
    expect(detectLanguage('', ['', '#!/bin/sh']).id).toBe('plaintext');
    expect(languageByInterpreter('')).toBeNull();
    expect(languageByInterpreter('3.11')).toBeNull();
  });
});

describe('detection by modeline', () => {
  it.each<[string[], string | null, string]>([
    [['x = 1', 'y = 2', '# vim: set ft=ruby:'], 'ruby', 'ruby'],
    [['# -*- mode: python; coding: utf-8 -*-'], 'python', 'python'],
    [['# -*- coding: utf-8 -*-'], null, 'plaintext'],
    [['// -*- c++ -*-'], 'c++', 'plaintext'],
    [['/* vim: syntax=javascript */'], 'javascript', 'javascript'],
    [['vi: ft=sh'], 'sh', 'shell'],
    [['# ex: filetype=c#'], 'c#', 'csharp'],
    [['-*- python -*-'], 'python', 'python'],
    [['-*-   Python   -*-'], 'Python', 'python'],
    [['-*- Protocol Buffers -*-'], 'Protocol Buffers', 'protobuf'],
    [['# vim: ft=md'], 'md', 'markdown'],
    [['-*- mode: elixir -*-'], 'elixir', 'elixir'],
    [['# VIM: FT=Lua'], 'Lua', 'lua'],
    [['vim: set ts=4 -*- mode: perl -*-'], 'perl', 'perl'],
    [['# vim: set ts=4 sw=4:', 'x -*- tcl -*-'], 'tcl', 'tcl'],
    [['# -*- coding: utf-8 -*-', '# vim: ft=go'], 'go', 'go'],
    [['novim: ft=ruby'], null, 'plaintext'],
    [['set ft=go vim:'], null, 'plaintext'],
    [['-*- -*-'], '', 'plaintext'],
    [['-*- -*-', '# vim: ft=go'], '', 'plaintext'],
    [['-*--*-'], null, 'plaintext'],
  ])('%j → %s → %s', (sample, name, id) => {
    expect(modelineName(sample)).toBe(name);
    expect(detectLanguage('', sample).id).toBe(id);
  });

  it('looks at the first five and the last five lines only', () => {
    const twenty = lines(20, (i) => `line ${i}`);
    const at = (i: number) => twenty.map((l, j) => (j === i - 1 ? '# vim: ft=lua' : l));
    expect(modelineName(at(5))).toBe('lua');
    expect(modelineName(at(16))).toBe('lua');
    expect(modelineName(at(6))).toBeNull();
    expect(modelineName(at(15))).toBeNull();
  });

  it('resolves a name to nothing and lets the content decide', () => {
    expect(languageByModelineName('c++')).toBeNull();
    expect(detectLanguage('', ['// -*- c++ -*-', 'fn main() {}'])).toEqual({ id: 'rust', confidence: 'heuristic' });
  });

  it('reads modelines exactly like the plain patterns, on arbitrary lines', () => {
    // Reference: the straightforward form of the vim and emacs rules.
    const reference = (line: string): string | null => {
      const vim = /(?:^|\s)(?:vim?|ex):\s*(.*)$/i.exec(line);
      const type = vim && /(?:ft|filetype|syntax)\s*=\s*([\w+#-]+)/i.exec(vim[1]);
      if (type) return type[1];
      const emacs = /-\*-\s*(.+?)\s*-\*-/.exec(line);
      if (!emacs) return null;
      const text = emacs[1].trim();
      const mode = /mode:\s*([\w+#-]+)/i.exec(text);
      if (mode) return mode[1];
      return text.includes(':') || text.includes(';') ? null : text;
    };
    const pieces = [
      '-*-',
      '-*-',
      '-',
      '*',
      ' ',
      ' ',
      '\t',
      '\r',
      '\u2028',
      'x',
      'go',
      'mode:',
      'mode: rb',
      ':',
      ';',
      'vim:',
      'ft=c',
    ];
    let state = 7; // mulberry32
    const random = () => {
      state = (state + 0x6d2b79f5) | 0;
      let t = Math.imul(state ^ (state >>> 15), 1 | state);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    let named = 0;
    for (let n = 0; n < 50000; n++) {
      const line = Array.from({ length: 1 + (n % 12) }, () => pieces[Math.floor(random() * pieces.length)]).join('');
      const expected = reference(line);
      if (expected) named++;
      expect(modelineName([line]), JSON.stringify(line)).toBe(expected);
    }
    expect(named).toBeGreaterThan(1000);
  });
});

describe('detection by content', () => {
  it.each<[string, string | null]>([
    ['<!DOCTYPE html>\n<html>', 'html'],
    ['  <html lang="en">', 'html'],
    ['<?php echo 1;', 'php'],
    ['package main\n\nfunc main() {}', 'go'],
    ['import os\n\ndef main():\n    pass', 'python'],
    ['fn main() {\n}', 'rust'],
    ['use std::io;', 'rust'],
    [shortJson, 'json'],
    ['\uFEFF{"a": [1, 2]}', 'json'],
    ['[1, 2', null],
    ['[core]\n\teditor = vim', 'ini'],
    ['; comment\n[section name]\nkey=value', 'ini'],
    ['[only a section]', null],
    ['a = 1', null],
    ['[s]\n# commented = value', null],
    ['SELECT * FROM t WHERE x = 1', 'sql'],
    ['with x as (select 1) select * from x', 'sql'],
    ['insert into t values (1)', 'sql'],
    ['select 1', null],
    ['Selections from the archive', null],
    ['<html> package main func x', 'html'],
    ['import x\ndef y(): fn main() {}', 'python'],
    ['', null],
    [' \n\t\n', null],
    ['Just some prose.', null],
  ])('%j → %s', (text, id) => {
    expect(contentHeuristic(text.split('\n'))).toBe(id);
    expect(detectLanguage('', text.split('\n'))).toEqual(
      id === null ? { id: 'plaintext', confidence: 'none' } : { id, confidence: 'heuristic' },
    );
  });

  it('knows short JSON but not long JSON, since only both ends are sampled', () => {
    expect(shortJson.split('\n')).toHaveLength(5);
    expect(longJson.split('\n')).toHaveLength(30);
    expect(() => JSON.parse(longJson)).not.toThrow();
    expect(detectLanguage('/w/data', sampleLines(shortJson)).id).toBe('json');
    expect(detectLanguage('/w/data', sampleLines(longJson)).id).toBe('plaintext');
  });

  it('reads an extensionless ini file', () => {
    expect(detectLanguage('/w/config', sampleLines('[core]\n\tbare = false\n\teditor = vim\n'))).toEqual({
      id: 'ini',
      confidence: 'heuristic',
    });
  });
});

describe('sample lines', () => {
  it.each<[string, string[]]>([
    ['', ['']],
    ['a', ['a']],
    ['a\nb', ['a', 'b']],
    ['1\n2\n3\n4\n5', ['1', '2', '3', '4', '5']],
    ['1\n2\n3\n4\n5\n6', ['1', '2', '3', '4', '5', '2', '3', '4', '5', '6']],
    ['1\n2\n3\n4\n5\n', ['1', '2', '3', '4', '5', '2', '3', '4', '5', '']],
    [lines(12, String).join('\n'), ['1', '2', '3', '4', '5', '8', '9', '10', '11', '12']],
    ['\n\n\n\n\n\n\n', ['', '', '', '', '', '', '', '', '', '']],
    ['a\r\nb', ['a\r', 'b']],
  ])('%j', (text, sample) => {
    expect(sampleLines(text)).toEqual(sample);
  });

  it('agrees with splitting the whole text', () => {
    for (let n = 1; n <= 14; n++) {
      const text = lines(n, (i) => (i % 3 === 0 ? '' : `line ${i}`)).join('\n');
      const all = text.split('\n');
      expect(sampleLines(text)).toEqual(all.length > 5 ? [...all.slice(0, 5), ...all.slice(-5)] : all);
    }
  });
});

describe('untitled code guess', () => {
  const untitled = (text: string) => ({ languageId: 'markdown', hasPath: false, overridden: false, text });
  it.each<[string, string | null]>([
    ['#!/bin/sh\necho hi', null],
    ['#!/usr/bin/env python3\nprint(1)', null],
    ['# vim: ft=python\nx', null],
    ['hello\n\npackage main\n\nfunc main() {}', 'go'],
    ['import os\n\n\n\ndef main():\n    pass', 'python'],
    ['{\n  "a": 1\n}', 'json'],
    ['# A heading\n\nSome *text*.', null],
    ['', null],
    ['package main\n' + 'x\n'.repeat(18) + 'func main() {}', 'go'],
    ['package main\n' + 'x\n'.repeat(19) + 'func main() {}', null],
    ['package main\n' + '\n  \n'.repeat(50) + 'func main() {}', 'go'],
  ])('%j → %s', (text, id) => {
    expect(guessCodeLanguage(untitled(text))).toBe(id);
  });

  it('leaves documents with a path, an override or another language alone', () => {
    const code = 'package main\nfunc main() {}';
    expect(guessCodeLanguage({ ...untitled(code), hasPath: true })).toBeNull();
    expect(guessCodeLanguage({ ...untitled(code), overridden: true })).toBeNull();
    expect(guessCodeLanguage({ ...untitled(code), languageId: 'go' })).toBeNull();
    expect(guessCodeLanguage({ ...untitled(code), languageId: 'plaintext' })).toBeNull();
  });
});

describe('fenced code languages', () => {
  it.each<[string, string | null]>([
    ['Python3', 'Python'],
    ['c++', 'C/C++'],
    ['js,title', 'JavaScript'],
    ['js, title', 'JavaScript'],
    ['  golang  ', 'Go'],
    ['ini', null],
    ['makefile', null],
    ['mk', null],
    ['plaintext', null],
    ['f90', 'Fortran'],
    ['es6', null],
    ['TS', 'JavaScript'],
    ['docker', 'Dockerfile'],
    ['yml', 'YAML'],
    ['md', 'Markdown'],
    ['jinja2', 'Jinja2'],
    ['asn1', 'ASN.1'],
    ['c', 'C/C++'],
    ['rust ignore', 'Rust'],
    ['bash2', 'Shell'],
    ['python3.11', null],
    ['', null],
    ['   ', null],
    ['123', null],
  ])('%j → %s', (info, name) => {
    expect(resolveCodeLanguage(info)?.name ?? null).toBe(name);
  });

  it('builds one description per language, named and aliased from the registry', () => {
    const python = codeLanguageDescription('python');
    expect(resolveCodeLanguage('py')).toBe(python);
    expect(resolveCodeLanguage('Python')).toBe(python);
    expect(python?.alias).toEqual(expect.arrayContaining(['python', 'py', 'pyw', 'pyi']));
    expect(python?.extensions).toEqual(['py', 'pyw', 'pyi']);
    expect(codeLanguageDescription('ini')).toBeNull();
    expect(codeLanguageDescription('plaintext')).toBeNull();
  });
});

describe('loading supports', () => {
  it('gives nothing for plain text, unknown ids and languages without highlighting', async () => {
    expect(await loadLanguageSupport('plaintext')).toBeNull();
    expect(loadLanguageSupport('plaintext')).not.toBe(loadLanguageSupport('plaintext'));
    expect(await loadLanguageSupport('nonsense')).toBeNull();
    expect(await loadLanguageSupport('ini')).toBeNull();
  });

  it('loads a package and a legacy mode once, shared with the fence description', async () => {
    for (const id of ['python', 'toml']) {
      const first = loadLanguageSupport(id);
      expect(loadLanguageSupport(id)).toBe(first);
      const support = await first;
      expect(support).toBeInstanceOf(LanguageSupport);
      expect(await codeLanguageDescription(id)!.load()).toBe(support);
    }
  });

  it('gives kotlin and scala supports of their own from the shared module', async () => {
    const [kotlin, scala] = await Promise.all([loadLanguageSupport('kotlin'), loadLanguageSupport('scala')]);
    expect(kotlin).toBeInstanceOf(LanguageSupport);
    expect(scala).toBeInstanceOf(LanguageSupport);
    expect(kotlin!.language).not.toBe(scala!.language);
  });
});
