// Own module so that the support lands in a chunk named after its language.
export { java } from '@codemirror/lang-java';
