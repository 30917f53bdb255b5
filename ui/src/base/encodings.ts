// The encodings a document may be read and written in, as the host names
// them (its protocol ids) with the names shown to people. The four UTF forms
// come first; the rest are the legacy code pages the desktop host converts.

export const ENCODINGS = [
  { id: 'utf-8', label: 'UTF-8' },
  { id: 'utf-8-bom', label: 'UTF-8 with BOM' },
  { id: 'utf-16le', label: 'UTF-16 LE' },
  { id: 'utf-16be', label: 'UTF-16 BE' },
  { id: 'windows-1252', label: 'Windows-1252' },
  { id: 'iso-8859-1', label: 'ISO-8859-1' },
  { id: 'iso-8859-15', label: 'ISO-8859-15' },
  { id: 'macintosh', label: 'Mac Roman' },
  { id: 'windows-1250', label: 'Windows-1250' },
  { id: 'iso-8859-2', label: 'ISO-8859-2' },
  { id: 'iso-8859-3', label: 'ISO-8859-3' },
  { id: 'iso-8859-4', label: 'ISO-8859-4' },
  { id: 'iso-8859-10', label: 'ISO-8859-10' },
  { id: 'iso-8859-13', label: 'ISO-8859-13' },
  { id: 'iso-8859-14', label: 'ISO-8859-14' },
  { id: 'iso-8859-16', label: 'ISO-8859-16' },
  { id: 'windows-1257', label: 'Windows-1257' },
  { id: 'windows-1251', label: 'Windows-1251' },
  { id: 'iso-8859-5', label: 'ISO-8859-5' },
  { id: 'koi8-r', label: 'KOI8-R' },
  { id: 'koi8-u', label: 'KOI8-U' },
  { id: 'ibm866', label: 'IBM866' },
  { id: 'ibm855', label: 'IBM855' },
  { id: 'x-mac-cyrillic', label: 'Mac Cyrillic' },
  { id: 'windows-1253', label: 'Windows-1253' },
  { id: 'iso-8859-7', label: 'ISO-8859-7' },
  { id: 'windows-1254', label: 'Windows-1254' },
  { id: 'iso-8859-9', label: 'ISO-8859-9' },
  { id: 'windows-1255', label: 'Windows-1255' },
  { id: 'iso-8859-8', label: 'ISO-8859-8' },
  { id: 'windows-1256', label: 'Windows-1256' },
  { id: 'iso-8859-6', label: 'ISO-8859-6' },
  { id: 'windows-1258', label: 'Windows-1258' },
  { id: 'windows-874', label: 'Windows-874' },
  { id: 'shift_jis', label: 'Shift_JIS' },
  { id: 'euc-jp', label: 'EUC-JP' },
  { id: 'gb18030', label: 'GB18030' },
  { id: 'big5', label: 'Big5' },
  { id: 'euc-kr', label: 'EUC-KR' },
  { id: 'johab', label: 'Johab' },
] as const;

export type Encoding = (typeof ENCODINGS)[number]['id'];

/** The forms every platform can read and write (a browser has no converter for the rest). */
export const UTF_ENCODINGS: readonly Encoding[] = ['utf-8', 'utf-8-bom', 'utf-16le', 'utf-16be'];

const byId = new Map<string, string>(ENCODINGS.map((e) => [e.id, e.label]));

export function isEncoding(id: string): id is Encoding {
  return byId.has(id);
}

/** The name shown for an encoding id; the id itself when it is not known. */
export function encodingName(id: string): string {
  return byId.get(id) ?? id;
}
