// The editor supports of the languages, loaded lazily and cached for the life
// of the page, and the languages of fenced code blocks in Markdown.
import { LanguageDescription, LanguageSupport, StreamLanguage } from '@codemirror/language';
import { languageByExtension, languageById } from './language-detection';
import { codeFenceAliases, hasLoader } from './language-registry';
import { lazyChunk } from '../base/lazy-chunk';

const supportLoaders = new Map<string, () => Promise<LanguageSupport | null>>();
const descriptionCache = new Map<string, LanguageDescription>();

/** The editor support of a language, loaded once and shared (a failed load
 *  is tried again on the next call). Never fails: a missing or failing
 *  chunk gives null. */
export function loadLanguageSupport(id: string): Promise<LanguageSupport | null> {
  const lang = languageById(id);
  if (!lang) return Promise.resolve(null);
  let load = supportLoaders.get(id);
  if (!load) {
    load = lazyChunk(async () => (await lang.load()) ?? null, null);
    supportLoaders.set(id, load);
  }
  return load();
}

// What a fenced block gets when its language's chunk failed to load: plain
// text. Rejecting instead would have the editor log the failure and retry
// the load on every reparse.
let plainSupport: LanguageSupport | null = null;
function plainTextSupport(): LanguageSupport {
  plainSupport ??= new LanguageSupport(
    StreamLanguage.define({
      name: 'plaintext',
      token(stream) {
        stream.skipToEnd();
        return null;
      },
    }),
  );
  return plainSupport;
}

/** The code-fence description of a language with highlighting. */
export function codeLanguageDescription(id: string): LanguageDescription | null {
  const cached = descriptionCache.get(id);
  if (cached) return cached;
  const lang = languageById(id);
  if (!lang || !hasLoader(lang)) return null;
  const description = LanguageDescription.of({
    name: lang.name,
    alias: [lang.id, ...lang.exts],
    extensions: [...lang.exts],
    load: () => loadLanguageSupport(lang.id).then((support) => support ?? plainTextSupport()),
  });
  descriptionCache.set(id, description);
  return description;
}

// One name of an info string: an id or an extension decides (even when its
// language has no highlighting), then the fence aliases. Undefined when the
// name is unknown, null when it is known but offers no description.
function fenceLookup(name: string): LanguageDescription | null | undefined {
  const lang = languageById(name) ?? languageByExtension(name);
  if (lang) return codeLanguageDescription(lang.id);
  const aliased = Object.hasOwn(codeFenceAliases, name) ? codeFenceAliases[name] : undefined;
  if (aliased !== undefined) return codeLanguageDescription(aliased);
  return undefined;
}

/** The language of a fenced code block from its info string ("Python3",
 *  "js,title", "golang"), or null when it gets no highlighting. */
export function resolveCodeLanguage(info: string): LanguageDescription | null {
  const piece = info
    .trim()
    .toLowerCase()
    .split(/[\s,]+/)[0];
  if (!piece) return null;
  const found = fenceLookup(piece);
  if (found) return found;
  const shortened = piece.replace(/\d+$/, '');
  if (shortened === piece || shortened === '') return null;
  return fenceLookup(shortened) ?? null;
}

/** The resolver handed to the Markdown language for fenced code. */
export function codeLanguageResolver(): (info: string) => LanguageDescription | null {
  return resolveCodeLanguage;
}
