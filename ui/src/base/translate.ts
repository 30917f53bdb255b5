// The strings table put into another language: each text the catalogue has
// replaces the English in place, so `strings.X` reads the same everywhere and
// any text it lacks stays English.

/** A text's translation: plain, in pieces (values by parameter place), or plural. */
export type Pieces = readonly (string | number)[];
export type Message = string | Pieces | { readonly n: number; readonly f: readonly Pieces[] };

export interface Catalog {
  readonly plural: (n: number) => number;
  readonly messages: Readonly<Record<string, Message>>;
}

type Table = { [key: string]: unknown };
type Builder = (...args: unknown[]) => string;

function fill(pieces: Pieces, args: readonly unknown[], number: Intl.NumberFormat): string {
  let text = '';
  for (const piece of pieces) {
    if (typeof piece === 'string') text += piece;
    else {
      const value = args[piece];
      text += typeof value === 'number' ? number.format(value) : String(value);
    }
  }
  return text;
}

function builder(message: Message, catalog: Catalog, number: Intl.NumberFormat): Builder | null {
  if (typeof message === 'string') return null;
  if (Array.isArray(message)) return (...args) => fill(message as Pieces, args, number);
  const plural = message as { n: number; f: readonly Pieces[] };
  return (...args) => {
    const count = Number(args[plural.n]);
    const form = plural.f[catalog.plural(count)] ?? plural.f[plural.f.length - 1];
    return fill(form, args, number);
  };
}

/** Puts the catalogue's texts into `table` in place; `tag` is the BCP 47 tag numbers are formatted for. */
export function localize(table: object, catalog: Catalog, tag: string, prefix = ''): void {
  const number = new Intl.NumberFormat(tag);
  const walk = (node: Table, path: string): void => {
    for (const key of Object.keys(node)) {
      const at = path ? `${path}.${key}` : key;
      const value = node[key];
      const message = catalog.messages[at];
      if (value !== null && typeof value === 'object') walk(value as Table, at);
      else if (message === undefined) continue;
      else if (typeof value === 'string' && typeof message === 'string') node[key] = message;
      else if (typeof value === 'function') {
        const made = builder(message, catalog, number);
        if (made) node[key] = made;
      }
    }
  };
  walk(table as Table, prefix);
}
