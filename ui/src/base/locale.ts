// The language the interface is shown in: the first of the user's languages
// (the host's, as the desktop names them, or the browser's) that has a
// catalogue; English when none has.
import { catalogs } from 'virtual:tolvane-catalogs';
import type { Catalog } from './translate';

export interface PageLocale {
  /** The catalogue's name ("pt_BR"), or "en" for the English. */
  readonly language: string;
  /** The BCP 47 tag for Intl and the page's lang attribute ("pt-BR"). */
  readonly tag: string;
  readonly dir: 'ltr' | 'rtl';
  readonly catalog: Catalog | null;
}

const rightToLeft = new Set(['ar', 'he', 'fa', 'ur']);

/** The user's languages, most wanted first. */
export function userLanguages(): readonly string[] {
  if (typeof window === 'undefined') return [];
  const host = (window as { __TOLVANE__?: { languages?: unknown } }).__TOLVANE__;
  if (host && Array.isArray(host.languages)) return host.languages.filter((l): l is string => typeof l === 'string');
  return typeof navigator !== 'undefined' ? (navigator.languages ?? [navigator.language]) : [];
}

function english(): PageLocale {
  return { language: 'en', tag: 'en', dir: 'ltr', catalog: null };
}

// "de_DE.UTF-8@euro" and "de-DE" both become ["de", "DE"].
function split(name: string): [string, string] {
  const bare = name.replace(/[.@].*$/, '').replace('-', '_');
  const [language = '', region = ''] = bare.split('_');
  return [language.toLowerCase(), region];
}

function catalogueFor(name: string, available: Readonly<Record<string, Catalog>>): string | null {
  const [language, region] = split(name);
  if (region && available[`${language}_${region.toUpperCase()}`]) return `${language}_${region.toUpperCase()}`;
  if (available[language]) return language;
  // Chinese in traditional characters is not offered the simplified catalogue.
  if (language === 'zh' && /^(TW|HK|MO|Hant)$/i.test(region)) return null;
  return Object.keys(available).find((key) => key.startsWith(`${language}_`)) ?? null;
}

/** The locale of the first language with a catalogue; English reached first, or none, is English. */
export function pickLocale(
  names: readonly string[],
  available: Readonly<Record<string, Catalog>> = catalogs,
): PageLocale {
  for (const name of names) {
    const [language] = split(name);
    if (language === '' || language === 'c' || language === 'posix') continue;
    if (language === 'en') return english();
    const found = catalogueFor(name, available);
    if (!found) continue;
    const tag = found.replace('_', '-');
    return { language: found, tag, dir: rightToLeft.has(split(found)[0]) ? 'rtl' : 'ltr', catalog: available[found] };
  }
  return english();
}

export const pageLocale: PageLocale = pickLocale(userLanguages());
