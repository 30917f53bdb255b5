// The render module: loaded on the first render, never at start.
export {
  mathFor,
  openingOf,
  prepareRenderer,
  renderMarkdown,
  renderMarkdownChunks,
  type ArticleChunk,
  type Pause,
  type RenderOptions,
  type RenderResult,
} from './render';
export { mountReadView, type MountOptions, type ReadViewHandle } from './read-view';
