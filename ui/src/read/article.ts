// The render module: loaded on the first render, never at start.
export { renderMarkdown, type RenderOptions, type RenderResult } from './render';
export { mountReadView, type MountOptions, type ReadViewHandle } from './read-view';
