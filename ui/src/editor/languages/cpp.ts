// Own module so that the support lands in a chunk named after its language.
export { cpp } from '@codemirror/lang-cpp';
