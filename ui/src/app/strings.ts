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
  workspace: {
    appTitle: 'Tolvane',
    modeLabels: { source: 'Source', live: 'Live', read: 'Read' },
    modeForMarkdown: (mode: string) => `${mode} mode is for Markdown files`,
    readOnly: 'Read-only: this file is over 50 MB',
    tooLargeForLive: 'File too large for Live mode',
    plainText: 'Plain Text',
  },
  // snapshots: crash recovery
  snapshots: {
    tooLarge: (name: string) => `${name} is too large to snapshot`,
    recoveryTitle: 'Tolvane',
    recoveryOne: (name: string) =>
      `Unsaved changes to ${name} were found after an unexpected exit. Restore them? Discard deletes the recovered text.`,
    recoveryMany: (count: number) =>
      `Unsaved changes to ${count} documents were found after an unexpected exit. Restore them? Discard deletes the recovered text.`,
    restore: 'Restore',
    discard: 'Discard',
    restored: 'Restored from snapshot',
  },
  // chrome: bars, menus, toasts, palette
  chrome: {
    appName: 'Tolvane',
    backToRecents: 'Back to recents',
    backToEditor: 'Back to editor',
    openDocuments: 'Open documents',
    switchTheme: 'Switch theme',
    commandPalette: 'Command palette',
    paletteKey: '\u2318K',
    newOrOpen: 'New or open a file',
    moreActions: 'More actions',
    openFile: 'Open file',
    newFile: 'New file',
    changeLanguage: 'Change language',
    viewMode: 'View mode',
    modeSource: 'Source',
    modeLive: 'Live',
    modeRead: 'Read',
    plainText: 'Plain Text',
    tabUnsaved: (name: string) => `${name}, unsaved changes`,
    closeTab: (name: string) => `Close ${name}`,
    position: (line: number, col: number) => `Ln ${line}, Col ${col}`,
    words: (count: number) => (count === 1 ? '1 word' : `${count} words`),
    recentFiles: 'Recent files',
    pitch: 'A tiny Markdown and code editor with Source, Live and Read.',
    hintMobile: 'Files you open copy into the app',
    hintDesktop: 'or drag and drop a file here',
    menuOpenRecent: 'Open Recent',
    menuSave: 'Save',
    menuSaveAs: 'Save As',
    menuPrint: 'Print...',
    menuExportPdf: 'Export as PDF...',
    menuTheme: 'Theme',
    themeSystem: 'System',
    themeLight: 'Light',
    themeDark: 'Dark',
    menuAbout: 'About',
    paletteLabel: 'Command palette',
    palettePlaceholder: 'Type a command or a line number',
    paletteListLabel: 'Commands',
    paletteEmpty: 'No matching commands',
    goToLine: (line: number) => `Go to line ${line}`,
  },
  // commands: titles of the command table
  commands: {},
} as const;
