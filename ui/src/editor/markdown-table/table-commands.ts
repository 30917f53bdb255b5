// The table commands by their ids, for the command table, the menu and the palette.

import type { StateCommand } from '@codemirror/state';
import * as edit from './table-edit';

export const TABLE_COMMANDS = {
  'table.insert': edit.insertTable,
  'table.rowBelow': edit.rowBelow,
  'table.rowAbove': edit.rowAbove,
  'table.rowRemove': edit.removeRow,
  'table.rowUp': edit.rowUp,
  'table.rowDown': edit.rowDown,
  'table.columnRight': edit.columnRight,
  'table.columnLeft': edit.columnLeft,
  'table.columnRemove': edit.removeColumn,
  'table.columnMoveLeft': edit.columnMoveLeft,
  'table.columnMoveRight': edit.columnMoveRight,
  'table.align': edit.alignTable,
} as const satisfies Record<string, StateCommand>;

export type TableCommandId = keyof typeof TABLE_COMMANDS;

export const isTableCommand = (id: string): id is TableCommandId => Object.hasOwn(TABLE_COMMANDS, id);
