// The page's translations as a module, `virtual:tolvane-catalogs`, made from
// po/*.po whenever the page is built (the app's build, the unit tests and the
// browser fixtures alike).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pageCatalogsModule } from './page-catalogs.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const id = 'virtual:tolvane-catalogs';

export function translations() {
  return {
    name: 'tolvane-translations',
    resolveId: (source) => (source === id ? '\0' + id : null),
    load(resolved) {
      if (resolved !== '\0' + id) return null;
      return pageCatalogsModule(path.join(repo, 'po'), path.join(repo, 'ui', 'src', 'base', 'strings.ts'));
    },
  };
}
