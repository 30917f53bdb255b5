export function pagePlaceholders(text: string): string[];
export function printfPlaceholders(text: string): string[];
export function placeholderProblems(entry: {
  ctx?: string;
  msgid: string;
  plural?: string;
  msgstr: string[];
  comments?: string[];
}): string[];
