export interface TableText {
  ctx: string;
  msgid: string;
  plural?: string;
  count?: string;
  params: string[];
  line: number;
}
export function extractStrings(source: string, fileName?: string): TableText[];
export function stringsTemplate(entries: TableText[], reference: string): string;
