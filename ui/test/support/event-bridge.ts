import type { HostBridge, Unlisten } from '../../src/app/bridge';

/**
 * An event bridge in memory, like the host's: listen() registers the handler
 * and answers with its unlisten function once the host acknowledges, which
 * here happens when the test says so (or at once).
 */
export class EventBridge implements HostBridge {
  readonly handlers = new Map<string, Set<(payload: unknown) => void>>();
  private pending: Array<() => void> = [];
  acknowledgeAtOnce = true;
  failing = new Set<string>();
  readonly order: string[] = [];

  invoke<T>(): Promise<T> {
    return Promise.reject('no commands here');
  }

  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    this.order.push(event);
    if (this.failing.has(event)) return Promise.reject(`cannot listen to ${event}`);
    return new Promise((resolve) => {
      const complete = () => {
        const set = this.handlers.get(event) ?? new Set();
        this.handlers.set(event, set);
        const h = handler as (payload: unknown) => void;
        set.add(h);
        resolve(() => void set.delete(h));
      };
      if (this.acknowledgeAtOnce) complete();
      else this.pending.push(complete);
    });
  }

  acknowledge(): void {
    for (const complete of this.pending.splice(0)) complete();
  }

  emit(event: string, payload: unknown = null): void {
    for (const h of [...(this.handlers.get(event) ?? [])]) h(payload);
  }

  count(event: string): number {
    return this.handlers.get(event)?.size ?? 0;
  }
}
