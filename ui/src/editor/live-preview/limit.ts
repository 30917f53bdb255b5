/** Markdown texts longer than this (UTF-16 code units) are never shown in Live and get no decorations. */
export const LIVE_PREVIEW_LIMIT = 2097152;
