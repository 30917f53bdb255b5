export function pageCatalogsModule(poDir: string, stringsFile: string): string;
