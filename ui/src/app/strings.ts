// Every user-visible text of the interface, in English. Each area keeps its
// texts in its own block; functions build the texts that carry values.

export const strings = {
  // app: start-up, dispatcher, preferences
  app: {},
  // documents: the document store and the flows
  documents: {
    untitled: 'Untitled',
    recoveredName: (name: string) => `${name} (recovered)`,
    unsupportedFile: (name: string) => `${name} isn't a text or code file Tolvane can open.`,
    openFailed: (name: string, reason: string) => `Could not open ${name}: ${reason}`,
    saveFailed: (name: string, reason: string) => `Could not save ${name}: ${reason}`,
    noEditor: (name: string) => `Could not save ${name}: no editor is mounted`,
  },
  // workspace: modes and editors
  workspace: {},
  // snapshots: crash recovery
  snapshots: {},
  // chrome: bars, menus, toasts, palette
  chrome: {},
  // commands: titles of the command table
  commands: {},
} as const;
