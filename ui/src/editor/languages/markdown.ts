// Own module so that the support lands in a chunk named after its language.
export { markdown } from '@codemirror/lang-markdown';
