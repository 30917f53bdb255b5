// Own module so that the support lands in a chunk named after its language.
export { vue } from '@codemirror/lang-vue';
