// Every user-visible text of the interface, in English. Each area keeps its
// texts in its own block; functions build the texts that carry values.

export const strings = {
  // app: start-up, dispatcher, preferences
  app: {},
  // documents: the document store and the flows
  documents: {},
  // workspace: modes and editors
  workspace: {},
  // snapshots: crash recovery
  snapshots: {},
  // chrome: bars, menus, toasts, palette
  chrome: {},
  // commands: titles of the command table
  commands: {},
} as const;
