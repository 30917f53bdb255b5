// Own module so that the support lands in a chunk named after its language.
export { python } from '@codemirror/lang-python';
