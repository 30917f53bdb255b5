// The render module: loaded on the first render, never at start.
export {
  attachKatexStylesheet,
  mathFor,
  openingOf,
  prepareRenderer,
  READ_SLICE_MS,
  renderMarkdown,
  renderMarkdownChunks,
  type ArticleChunk,
  type Pause,
  type RenderOptions,
  type RenderResult,
} from './render';
export { mountReadView, renderAhead, type MountOptions, type ReadViewHandle } from './read-view';
