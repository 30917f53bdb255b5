// A document's outline from its syntax tree: the headings of a Markdown
// text, nested by level, or the functions, classes and similar definitions
// of code, nested by where they are defined. Languages without a tree (the
// older stream modes) have no outline.

import type { EditorState } from '@codemirror/state';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import type { SyntaxNode } from '@lezer/common';

export interface OutlineItem {
  /** The heading's text, or the definition's name. */
  title: string;
  /** 0 for the outermost. */
  depth: number;
  /** 1-based line where it starts. */
  line: number;
  /** "function", "class" and so on for code; empty for headings. */
  kind: string;
}

// How long a large document's parse may hold the page before what is
// parsed so far is used.
const PARSE_BUDGET_MS = 400;

const HEADING = /^(?:ATXHeading([1-6])|SetextHeading([12]))$/;

// Definition nodes of the grammars the editor loads, by what they define.
const DEFINITIONS: ReadonlyArray<[RegExp, string]> = [
  [/^(?:ClassDefinition|ClassDeclaration|ClassSpecifier|ClassItem)$/, 'class'],
  [/^(?:InterfaceDeclaration|TraitItem)$/, 'interface'],
  [/^(?:StructSpecifier|StructItem|UnionItem)$/, 'struct'],
  [/^(?:EnumDeclaration|EnumSpecifier|EnumItem)$/, 'enum'],
  [/^(?:ImplItem)$/, 'impl'],
  [/^(?:ModItem|NamespaceDefinition|ModuleDeclaration)$/, 'module'],
  [/^(?:TypeAliasDeclaration|TypeItem)$/, 'type'],
  [/^(?:MethodDeclaration|ConstructorDeclaration)$/, 'method'],
  [/^(?:FunctionDefinition|FunctionDeclaration|FunctionItem)$/, 'function'],
];

// Child nodes that carry a definition's name, in the grammars' names.
const NAME =
  /^(?:VariableDefinition|VariableName|PropertyDefinition|PropertyName|TypeDefinition|TypeName|Definition|BoundIdentifier|Identifier|FieldIdentifier|TypeIdentifier|NamespaceIdentifier|DestructorName|QualifiedName|ScopedIdentifier)$/;

function kindOf(name: string): string | null {
  for (const [pattern, kind] of DEFINITIONS) if (pattern.test(name)) return kind;
  return null;
}

// The name of a definition: the first naming node among its children, or
// among its children's children (C's function declarator holds the name).
function definitionName(state: EditorState, node: SyntaxNode): string | null {
  let level: SyntaxNode[] = [node];
  for (let round = 0; round < 3; round++) {
    const next: SyntaxNode[] = [];
    for (const parent of level) {
      for (let child = parent.firstChild; child; child = child.nextSibling) {
        // A body holds other definitions' names, not this one's.
        if (/Body|Block|List$|^\{|DeclarationList$/.test(child.name) && child.name !== 'ParamList') continue;
        if (NAME.test(child.name)) {
          const text = state.sliceDoc(child.from, Math.min(child.to, child.from + 200)).trim();
          if (text) return text;
        }
        next.push(child);
      }
    }
    level = next;
  }
  return null;
}

function headingTitle(state: EditorState, node: SyntaxNode, setext: boolean): string {
  const first = state.doc.lineAt(node.from);
  let text = first.text;
  if (!setext) text = text.replace(/^\s{0,3}#{1,6}(?:\s+|$)/, '').replace(/\s+#+\s*$/, '');
  return text.trim();
}

/** The outline of the state's document; `markdown` chooses headings over definitions. */
export function outlineOf(state: EditorState, markdown: boolean): OutlineItem[] {
  const tree = ensureSyntaxTree(state, state.doc.length, PARSE_BUDGET_MS) ?? syntaxTree(state);
  const items: OutlineItem[] = [];
  if (markdown) {
    const levels: number[] = [];
    tree.iterate({
      enter(ref) {
        const found = HEADING.exec(ref.name);
        if (!found) return;
        const level = Number(found[1] ?? found[2]);
        // Nested under the nearest heading of a lower level before it.
        while (levels.length > 0 && levels[levels.length - 1] >= level) levels.pop();
        const title = headingTitle(state, ref.node, found[2] !== undefined);
        items.push({ title, depth: levels.length, line: state.doc.lineAt(ref.from).number, kind: '' });
        levels.push(level);
        return false;
      },
    });
    return items.filter((item) => item.title !== '');
  }
  const open: number[] = []; // ends of the definitions around the walk
  tree.iterate({
    enter(ref) {
      const kind = kindOf(ref.name);
      if (!kind) return;
      const title = definitionName(state, ref.node);
      if (!title) return;
      while (open.length > 0 && open[open.length - 1] <= ref.from) open.pop();
      items.push({ title, depth: open.length, line: state.doc.lineAt(ref.from).number, kind });
      open.push(ref.to);
    },
  });
  return items;
}

/**
 * The item the reading position is in: the last one starting at or above
 * the line, or null before the first.
 */
export function itemAtLine(items: readonly OutlineItem[], line: number): number {
  let found = -1;
  for (let i = 0; i < items.length && items[i].line <= line; i++) found = i;
  return found;
}
