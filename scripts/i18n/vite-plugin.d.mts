import type { Plugin } from 'vite';
export function translations(): Plugin;
