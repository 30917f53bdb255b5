// Loaders of the editor supports, one per language that has highlighting.
// Every loader goes through its own dynamic import, so each package or
// legacy-mode module becomes a separate chunk of the page that is fetched the
// first time the language is used. Modules serving several languages (clike,
// mllike, scheme) are one chunk shared by those languages.
import { LanguageSupport, StreamLanguage, type StreamParser } from '@codemirror/language';

export type LanguageLoader = () => Promise<LanguageSupport | null>;

/** The loader of a language without highlighting: nothing, at once. */
export const noLoader: LanguageLoader = () => Promise.resolve(null);

// A stream-parser mode as a language of its own, with no further extensions.
function legacy<State>(mode: StreamParser<State>): LanguageSupport {
  return new LanguageSupport(StreamLanguage.define(mode));
}

// Language packages, called with no options.
export const packages = {
  javascript: () => import('./languages/javascript').then((m) => m.javascript()),
  json: () => import('./languages/json').then((m) => m.json()),
  html: () => import('./languages/html').then((m) => m.html()),
  css: () => import('./languages/css').then((m) => m.css()),
  markdown: () => import('./languages/markdown').then((m) => m.markdown()),
  xml: () => import('./languages/xml').then((m) => m.xml()),
  java: () => import('./languages/java').then((m) => m.java()),
  cpp: () => import('./languages/cpp').then((m) => m.cpp()),
  rust: () => import('./languages/rust').then((m) => m.rust()),
  php: () => import('./languages/php').then((m) => m.php()),
  sql: () => import('./languages/sql').then((m) => m.sql()),
  python: () => import('./languages/python').then((m) => m.python()),
  yaml: () => import('./languages/yaml').then((m) => m.yaml()),
  angular: () => import('./languages/angular').then((m) => m.angular()),
  vue: () => import('./languages/vue').then((m) => m.vue()),
  svelte: () => import('./languages/svelte').then((m) => m.svelte()),
  less: () => import('./languages/less').then((m) => m.less()),
  sass: () => import('./languages/sass').then((m) => m.sass()),
} satisfies Record<string, LanguageLoader>;

// Legacy modes, keyed by the mode's export name.
export const legacyModes = {
  shell: () => import('@codemirror/legacy-modes/mode/shell').then((m) => legacy(m.shell)),
  dockerFile: () => import('@codemirror/legacy-modes/mode/dockerfile').then((m) => legacy(m.dockerFile)),
  toml: () => import('@codemirror/legacy-modes/mode/toml').then((m) => legacy(m.toml)),
  diff: () => import('@codemirror/legacy-modes/mode/diff').then((m) => legacy(m.diff)),
  ruby: () => import('@codemirror/legacy-modes/mode/ruby').then((m) => legacy(m.ruby)),
  perl: () => import('@codemirror/legacy-modes/mode/perl').then((m) => legacy(m.perl)),
  lua: () => import('@codemirror/legacy-modes/mode/lua').then((m) => legacy(m.lua)),
  go: () => import('@codemirror/legacy-modes/mode/go').then((m) => legacy(m.go)),
  swift: () => import('@codemirror/legacy-modes/mode/swift').then((m) => legacy(m.swift)),
  kotlin: () => import('@codemirror/legacy-modes/mode/clike').then((m) => legacy(m.kotlin)),
  scala: () => import('@codemirror/legacy-modes/mode/clike').then((m) => legacy(m.scala)),
  dart: () => import('@codemirror/legacy-modes/mode/clike').then((m) => legacy(m.dart)),
  csharp: () => import('@codemirror/legacy-modes/mode/clike').then((m) => legacy(m.csharp)),
  objectiveC: () => import('@codemirror/legacy-modes/mode/clike').then((m) => legacy(m.objectiveC)),
  powerShell: () => import('@codemirror/legacy-modes/mode/powershell').then((m) => legacy(m.powerShell)),
  cmake: () => import('@codemirror/legacy-modes/mode/cmake').then((m) => legacy(m.cmake)),
  clojure: () => import('@codemirror/legacy-modes/mode/clojure').then((m) => legacy(m.clojure)),
  haskell: () => import('@codemirror/legacy-modes/mode/haskell').then((m) => legacy(m.haskell)),
  erlang: () => import('@codemirror/legacy-modes/mode/erlang').then((m) => legacy(m.erlang)),
  julia: () => import('@codemirror/legacy-modes/mode/julia').then((m) => legacy(m.julia)),
  r: () => import('@codemirror/legacy-modes/mode/r').then((m) => legacy(m.r)),
  stex: () => import('@codemirror/legacy-modes/mode/stex').then((m) => legacy(m.stex)),
  protobuf: () => import('@codemirror/legacy-modes/mode/protobuf').then((m) => legacy(m.protobuf)),
  groovy: () => import('@codemirror/legacy-modes/mode/groovy').then((m) => legacy(m.groovy)),
  fSharp: () => import('@codemirror/legacy-modes/mode/mllike').then((m) => legacy(m.fSharp)),
  vb: () => import('@codemirror/legacy-modes/mode/vb').then((m) => legacy(m.vb)),
  coffeeScript: () => import('@codemirror/legacy-modes/mode/coffeescript').then((m) => legacy(m.coffeeScript)),
  pug: () => import('@codemirror/legacy-modes/mode/pug').then((m) => legacy(m.pug)),
  jinja2: () => import('@codemirror/legacy-modes/mode/jinja2').then((m) => legacy(m.jinja2)),
  nginx: () => import('@codemirror/legacy-modes/mode/nginx').then((m) => legacy(m.nginx)),
  properties: () => import('@codemirror/legacy-modes/mode/properties').then((m) => legacy(m.properties)),
  // asn1 is a factory; the empty record selects its default keyword tables.
  asn1: () => import('@codemirror/legacy-modes/mode/asn1').then((m) => legacy(m.asn1({}))),
  brainfuck: () => import('@codemirror/legacy-modes/mode/brainfuck').then((m) => legacy(m.brainfuck)),
  cobol: () => import('@codemirror/legacy-modes/mode/cobol').then((m) => legacy(m.cobol)),
  crystal: () => import('@codemirror/legacy-modes/mode/crystal').then((m) => legacy(m.crystal)),
  d: () => import('@codemirror/legacy-modes/mode/d').then((m) => legacy(m.d)),
  fortran: () => import('@codemirror/legacy-modes/mode/fortran').then((m) => legacy(m.fortran)),
  gherkin: () => import('@codemirror/legacy-modes/mode/gherkin').then((m) => legacy(m.gherkin)),
  stylus: () => import('@codemirror/legacy-modes/mode/stylus').then((m) => legacy(m.stylus)),
  tcl: () => import('@codemirror/legacy-modes/mode/tcl').then((m) => legacy(m.tcl)),
  vbScript: () => import('@codemirror/legacy-modes/mode/vbscript').then((m) => legacy(m.vbScript)),
  wast: () => import('@codemirror/legacy-modes/mode/wast').then((m) => legacy(m.wast)),
  spreadsheet: () => import('@codemirror/legacy-modes/mode/spreadsheet').then((m) => legacy(m.spreadsheet)),
  oCaml: () => import('@codemirror/legacy-modes/mode/mllike').then((m) => legacy(m.oCaml)),
  pascal: () => import('@codemirror/legacy-modes/mode/pascal').then((m) => legacy(m.pascal)),
  mathematica: () => import('@codemirror/legacy-modes/mode/mathematica').then((m) => legacy(m.mathematica)),
  smalltalk: () => import('@codemirror/legacy-modes/mode/smalltalk').then((m) => legacy(m.smalltalk)),
  scheme: () => import('@codemirror/legacy-modes/mode/scheme').then((m) => legacy(m.scheme)),
  verilog: () => import('@codemirror/legacy-modes/mode/verilog').then((m) => legacy(m.verilog)),
  vhdl: () => import('@codemirror/legacy-modes/mode/vhdl').then((m) => legacy(m.vhdl)),
  commonLisp: () => import('@codemirror/legacy-modes/mode/commonlisp').then((m) => legacy(m.commonLisp)),
  elm: () => import('@codemirror/legacy-modes/mode/elm').then((m) => legacy(m.elm)),
  haxe: () => import('@codemirror/legacy-modes/mode/haxe').then((m) => legacy(m.haxe)),
  liveScript: () => import('@codemirror/legacy-modes/mode/livescript').then((m) => legacy(m.liveScript)),
  nsis: () => import('@codemirror/legacy-modes/mode/nsis').then((m) => legacy(m.nsis)),
  http: () => import('@codemirror/legacy-modes/mode/http').then((m) => legacy(m.http)),
  xQuery: () => import('@codemirror/legacy-modes/mode/xquery').then((m) => legacy(m.xQuery)),
  turtle: () => import('@codemirror/legacy-modes/mode/turtle').then((m) => legacy(m.turtle)),
  velocity: () => import('@codemirror/legacy-modes/mode/velocity').then((m) => legacy(m.velocity)),
  modelica: () => import('@codemirror/legacy-modes/mode/modelica').then((m) => legacy(m.modelica)),
  eiffel: () => import('@codemirror/legacy-modes/mode/eiffel').then((m) => legacy(m.eiffel)),
  sparql: () => import('@codemirror/legacy-modes/mode/sparql').then((m) => legacy(m.sparql)),
} satisfies Record<string, LanguageLoader>;
