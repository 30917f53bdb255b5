// The translation tables the build makes from po/*.po (ui/vite.config.ts).
declare module 'virtual:tolvane-catalogs' {
  import type { Catalog } from './translate';
  export const catalogs: Readonly<Record<string, Catalog>>;
}
