// The languages Tolvane knows: one row each, with the names that pick it (its
// extensions, whole file names, interpreters) and the loader of its
// highlighting support (see language-loaders.ts).
import { legacyModes as mode, noLoader, packages as pkg, type LanguageLoader } from './language-loaders';

export type { LanguageLoader } from './language-loaders';

export interface LanguageEntry {
  /** Lower-case and unique: the value of a document's `languageId`. */
  readonly id: string;
  /** Display name (status bar, language picker). */
  readonly name: string;
  /** Extensions without the dot, lower-case; the first is the default one. */
  readonly exts: readonly string[];
  /** Whole file names, compared ignoring case. */
  readonly filenames: readonly string[];
  /** Interpreter names of a `#!` first line. */
  readonly shebangs: readonly string[];
  /** Yields the editor support, or null for a language without highlighting. */
  readonly load: LanguageLoader;
}

function entry(
  id: string,
  name: string,
  exts: string[],
  filenames: string[],
  shebangs: string[],
  load: LanguageLoader,
): LanguageEntry {
  return Object.freeze({
    id,
    name,
    exts: Object.freeze(exts),
    filenames: Object.freeze(filenames),
    shebangs: Object.freeze(shebangs),
    load,
  });
}

/** Every known language, in the language picker's order. The order also
 *  decides which entry wins when file or interpreter names are searched. */
export const languageRegistry: readonly LanguageEntry[] = Object.freeze([
  entry(
    'javascript',
    'JavaScript',
    ['js', 'mjs', 'cjs', 'jsx', 'ts', 'tsx'],
    [],
    ['node', 'nodejs', 'deno', 'bun'],
    pkg.javascript,
  ),
  entry('json', 'JSON', ['json', 'jsonc'], [], [], pkg.json),
  entry('html', 'HTML', ['html', 'htm', 'xhtml'], [], [], pkg.html),
  entry('css', 'CSS', ['css'], [], [], pkg.css),
  entry('markdown', 'Markdown', ['md', 'markdown'], ['README', 'CHANGELOG'], [], pkg.markdown),
  entry('xml', 'XML', ['xml', 'xsd', 'xsl', 'xslt'], [], [], pkg.xml),
  entry('java', 'Java', ['java'], [], [], pkg.java),
  entry('cpp', 'C/C++', ['c', 'cc', 'cpp', 'cxx', 'h', 'hpp'], [], [], pkg.cpp),
  entry('rust', 'Rust', ['rs'], [], [], pkg.rust),
  entry('php', 'PHP', ['php', 'phtml'], [], ['php'], pkg.php),
  entry('sql', 'SQL', ['sql'], [], [], pkg.sql),
  entry('python', 'Python', ['py', 'pyw', 'pyi'], [], ['python', 'python3'], pkg.python),
  entry('yaml', 'YAML', ['yaml', 'yml'], [], [], pkg.yaml),
  entry('angular', 'Angular', [], [], [], pkg.angular),
  entry('vue', 'Vue', ['vue'], [], [], pkg.vue),
  entry('svelte', 'Svelte', ['svelte'], [], [], pkg.svelte),
  entry('less', 'Less', ['less'], [], [], pkg.less),
  entry('sass', 'Sass', ['sass', 'scss'], [], [], pkg.sass),
  entry(
    'shell',
    'Shell',
    ['sh', 'bash', 'zsh', 'fish'],
    ['.bashrc', '.bash_profile', '.zshrc', '.zprofile', '.profile'],
    ['sh', 'bash', 'zsh', 'dash', 'fish', 'ksh'],
    mode.shell,
  ),
  entry('dockerfile', 'Dockerfile', ['dockerfile'], ['Dockerfile', 'Containerfile'], [], mode.dockerFile),
  entry('toml', 'TOML', ['toml'], ['Cargo.lock'], [], mode.toml),
  entry('ini', 'INI', ['ini', 'cfg'], ['.gitignore', '.env', '.editorconfig', '.gitconfig'], [], noLoader),
  entry('diff', 'Diff', ['diff', 'patch'], [], [], mode.diff),
  entry('ruby', 'Ruby', ['rb', 'rake', 'gemspec'], ['Gemfile', 'Rakefile', 'Vagrantfile'], ['ruby'], mode.ruby),
  entry('perl', 'Perl', ['pl', 'pm'], [], ['perl'], mode.perl),
  entry('lua', 'Lua', ['lua'], [], ['lua'], mode.lua),
  entry('go', 'Go', ['go'], [], [], mode.go),
  entry('swift', 'Swift', ['swift'], [], [], mode.swift),
  entry('kotlin', 'Kotlin', ['kt', 'kts'], [], [], mode.kotlin),
  entry('scala', 'Scala', ['scala'], [], [], mode.scala),
  entry('dart', 'Dart', ['dart'], [], [], mode.dart),
  entry('csharp', 'C#', ['cs'], [], [], mode.csharp),
  entry('objectivec', 'Objective-C', ['m', 'mm'], [], [], mode.objectiveC),
  entry('powershell', 'PowerShell', ['ps1', 'psm1'], [], [], mode.powerShell),
  entry('cmake', 'CMake', ['cmake'], ['CMakeLists.txt'], [], mode.cmake),
  entry('makefile', 'Makefile', ['mk'], ['Makefile', 'GNUmakefile'], [], noLoader),
  entry('nix', 'Nix', ['nix'], [], [], noLoader),
  entry('clojure', 'Clojure', ['clj', 'cljs', 'cljc', 'edn'], [], [], mode.clojure),
  entry('haskell', 'Haskell', ['hs'], [], ['runghc', 'runhaskell'], mode.haskell),
  entry('erlang', 'Erlang', ['erl', 'hrl'], [], [], mode.erlang),
  entry('elixir', 'Elixir', ['ex', 'exs'], [], ['elixir'], noLoader),
  entry('julia', 'Julia', ['jl'], [], ['julia'], mode.julia),
  entry('r', 'R', ['r'], [], [], mode.r),
  entry('latex', 'LaTeX', ['tex', 'latex', 'sty'], [], [], mode.stex),
  entry('protobuf', 'Protocol Buffers', ['proto'], [], [], mode.protobuf),
  entry('graphql', 'GraphQL', ['graphql', 'gql'], [], [], noLoader),
  entry('terraform', 'Terraform', ['tf', 'tfvars'], [], [], noLoader),
  entry('groovy', 'Groovy', ['groovy', 'gradle'], ['Jenkinsfile'], [], mode.groovy),
  entry('fsharp', 'F#', ['fs', 'fsi'], [], [], mode.fSharp),
  entry('vb', 'VB.NET', ['vb'], [], [], mode.vb),
  entry('coffeescript', 'CoffeeScript', ['coffee'], [], [], mode.coffeeScript),
  entry('pug', 'Pug', ['pug', 'jade'], [], [], mode.pug),
  entry('handlebars', 'Handlebars', ['hbs', 'handlebars'], [], [], noLoader),
  entry('jinja2', 'Jinja2', ['j2', 'jinja', 'jinja2'], [], [], mode.jinja2),
  entry('nginx', 'Nginx', ['conf'], ['nginx.conf'], [], mode.nginx),
  entry('properties', 'Properties', ['properties'], [], [], mode.properties),
  entry('asn1', 'ASN.1', ['asn', 'asn1'], [], [], mode.asn1),
  entry('brainfuck', 'Brainfuck', ['b', 'bf'], [], [], mode.brainfuck),
  entry('cobol', 'COBOL', ['cob', 'cbl'], [], [], mode.cobol),
  entry('crystal', 'Crystal', ['cr'], [], [], mode.crystal),
  entry('d', 'D', ['d'], [], [], mode.d),
  entry('fortran', 'Fortran', ['f', 'f77', 'f90', 'f95'], [], [], mode.fortran),
  entry('gherkin', 'Gherkin', ['feature'], [], [], mode.gherkin),
  entry('stylus', 'Stylus', ['styl'], [], [], mode.stylus),
  entry('tcl', 'Tcl', ['tcl'], [], ['tclsh'], mode.tcl),
  entry('vbscript', 'VBScript', ['vbs'], [], [], mode.vbScript),
  entry('zig', 'Zig', ['zig'], [], [], noLoader),
  entry('wasm', 'WebAssembly', ['wat', 'wast'], [], [], mode.wast),
  entry('spreadsheet', 'Spreadsheet', ['csv', 'tsv'], [], [], mode.spreadsheet),
  entry('purescript', 'PureScript', ['purs'], [], [], noLoader),
  entry('ocaml', 'OCaml', ['ml', 'mli'], [], [], mode.oCaml),
  entry('pascal', 'Pascal', ['pas', 'pp'], [], [], mode.pascal),
  entry('mathematica', 'Mathematica', ['wl', 'nb'], [], [], mode.mathematica),
  entry('smalltalk', 'Smalltalk', ['st'], [], [], mode.smalltalk),
  entry('scheme', 'Scheme', ['scm', 'ss'], [], [], mode.scheme),
  entry('racket', 'Racket', ['rkt'], [], ['racket'], mode.scheme),
  entry('prolog', 'Prolog', ['pro'], [], [], noLoader),
  entry('verilog', 'Verilog', ['v', 'sv', 'svh'], [], [], mode.verilog),
  entry('vhdl', 'VHDL', ['vhd', 'vhdl'], [], [], mode.vhdl),
  entry('ada', 'Ada', ['adb', 'ads'], [], [], noLoader),
  entry('lisp', 'Common Lisp', ['lisp', 'lsp', 'cl'], [], [], mode.commonLisp),
  entry('elm', 'Elm', ['elm'], [], [], mode.elm),
  entry('haxe', 'Haxe', ['hx'], [], [], mode.haxe),
  entry('livescript', 'LiveScript', ['ls'], [], [], mode.liveScript),
  entry('nsis', 'NSIS', ['nsi', 'nsh'], [], [], mode.nsis),
  entry('http', 'HTTP', ['http'], [], [], mode.http),
  entry('xquery', 'XQuery', ['xq', 'xquery'], [], [], mode.xQuery),
  entry('turtle', 'Turtle', ['ttl'], [], [], mode.turtle),
  entry('velocity', 'Velocity', ['vm'], [], [], mode.velocity),
  entry('modelica', 'Modelica', ['mo'], [], [], mode.modelica),
  entry('eiffel', 'Eiffel', ['e'], [], [], mode.eiffel),
  entry('sparql', 'SPARQL', ['rq'], [], [], mode.sparql),
]);

/** Whether the entry has a highlighting support to load. */
export function hasLoader(lang: LanguageEntry): boolean {
  return lang.load !== noLoader;
}

/** Extra names accepted in the info string of a fenced code block. */
export const codeFenceAliases: Readonly<Record<string, string>> = Object.freeze({
  ts: 'javascript',
  tsx: 'javascript',
  jsx: 'javascript',
  py: 'python',
  rb: 'ruby',
  rs: 'rust',
  sh: 'shell',
  bash: 'shell',
  zsh: 'shell',
  yml: 'yaml',
  kt: 'kotlin',
  cs: 'csharp',
  golang: 'go',
  'c++': 'cpp',
  md: 'markdown',
  mdown: 'markdown',
  docker: 'dockerfile',
});
