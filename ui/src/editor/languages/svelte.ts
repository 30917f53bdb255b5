// Own module so that the support lands in a chunk named after its language.
export { svelte } from '@replit/codemirror-lang-svelte';
