// A damaged preferences file, as the host's store reports it when it loads or
// saves: handed to whoever listens, once, and told to the user as a notice
// that names the file, where it went and what was kept of it.

import { baseName } from '../base/names';
import { strings } from '../base/strings';
import type { StoreDamage } from '../base/types';
import type { NoticeContent } from '../chrome/notices';

function isDamage(value: unknown): value is StoreDamage {
  if (typeof value !== 'object' || value === null) return false;
  const d = value as Record<string, unknown>;
  return (
    typeof d.path === 'string' &&
    (d.movedTo === null || typeof d.movedTo === 'string') &&
    typeof d.reason === 'string' &&
    Array.isArray(d.salvaged) &&
    d.salvaged.every((k) => typeof k === 'string')
  );
}

/** Reports taken from the store's replies, kept until a listener comes. */
export function createDamageReports() {
  const waiting: StoreDamage[] = [];
  let handler: ((damage: StoreDamage) => void) | null = null;
  return {
    /** A reply of the store's load or save: `{damaged: …}` when a file was found damaged. */
    take(reply: unknown): void {
      const damaged = typeof reply === 'object' && reply !== null ? (reply as { damaged?: unknown }).damaged : null;
      if (!isDamage(damaged)) return;
      if (handler) handler(damaged);
      else waiting.push(damaged);
    },
    listen(next: (damage: StoreDamage) => void): void {
      handler = next;
      for (const damage of waiting.splice(0)) next(damage);
    },
  };
}

/** The store's keys as the user knows what they hold. */
function keptParts(keys: readonly string[]): string[] {
  const s = strings.store.kept;
  const parts: string[] = [];
  if (keys.includes('prefs')) parts.push(s.settings);
  if (keys.includes('session')) parts.push(s.session);
  const snapshots = keys.filter((k) => k.startsWith('snap:')).length;
  if (snapshots > 0) parts.push(s.snapshots(snapshots));
  const others = keys.filter((k) => k !== 'prefs' && k !== 'session' && !k.startsWith('snap:')).length;
  if (others > 0) parts.push(s.others(others));
  return parts;
}

export function damageNotice(damage: StoreDamage): NoticeContent {
  const s = strings.store;
  const title =
    damage.movedTo !== null
      ? s.movedAside(damage.path, baseName(damage.movedTo), damage.reason)
      : s.notMoved(damage.path, damage.reason, damage.notMoved ?? '');
  const parts = keptParts(damage.salvaged);
  return { title, lines: [parts.length > 0 ? s.salvaged(parts) : s.nothingSalvaged] };
}
