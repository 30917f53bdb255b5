// Own module so that the support lands in a chunk named after its language.
export { javascript } from '@codemirror/lang-javascript';
