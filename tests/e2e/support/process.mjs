// The editor's own process behind a WebDriver session: found, watched and
// killed outright, as a crash ends it.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { waitFor } from './app.mjs';

/** The editor process that WebKitWebDriver started for this session. */
export function editorPid(app) {
  const out = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(app.driverProc.pid)]).toString();
  for (const row of out.trim().split('\n')) {
    const [pid, comm] = row.trim().split(/\s+/);
    if (comm === 'tolvane') return Number(pid);
  }
  throw new Error(`no tolvane process under WebKitWebDriver ${app.driverProc.pid}:\n${out}`);
}

/** False once the process has ended (a zombie waiting for its parent counts as ended). */
export function alive(pid) {
  try {
    return !/\)\s+Z\s/.test(readFileSync(`/proc/${pid}/stat`, 'latin1'));
  } catch {
    return false;
  }
}

/**
 * SIGKILL to the editor, then to the session's driver (and whatever of its
 * group is left): the browser is gone, so there is no session to end
 * politely. Nothing else is touched.
 */
export async function crash(app, pid = editorPid(app)) {
  try {
    process.kill(pid, 'SIGKILL');
  } catch {}
  await waitFor(() => !alive(pid), { timeout: 10000, what: `tolvane ${pid} gone` });
  try {
    process.kill(-app.driverProc.pid, 'SIGKILL');
  } catch {}
}
