#!/usr/bin/env bash
# Screen-based figures: what the user sees, from exec to the window's last
# change before it goes quiet, timed by the peerbench kit under Xvfb. Every
# figure is printed beside its reference, measured in the same call:
#   start (warm caches, first ever) against the minimal web view,
#   open 1 MB against the minimal web view's first-ever start,
#   open 50 MB against mousepad (the first screen of text and all of the
#   text visible, each against its first paint; settled),
#   PSS with a 1 MB file open against the minimal web view.
#   many files at once (49 Python sources of 100 KB, the kit's 1 MB file
#   last) against mousepad: the last one's text visible, and the PSS,
#   a start that restores a session of 30 such files against a start with
#   one file.
# SCREEN_ROWS=open runs the open rows only (Tolvane's and mousepad's),
# SCREEN_ROWS=start the start rows only, SCREEN_ROWS=many the many-files rows only.
# The kit is looked for at $PEERBENCH_KIT, else next to the checkout
# (../shared/peerbench); without it these figures are skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kit="${PEERBENCH_KIT:-$root/../shared/peerbench}"
if [ ! -x "$kit/run.sh" ]; then
  echo "screen figures skipped: no peerbench kit at $kit (set PEERBENCH_KIT)"
  exit 0
fi
# mousepad is only the reference of the 50 MB figures: installed here, for
# the benchmark, and nowhere else.
if ! command -v mousepad >/dev/null || [ ! -x "${PEERBENCH_WORK:-/var/tmp/tolvane-bench}/bin/pbwatch" ]; then
  PEERBENCH_PEERS=mousepad PEERBENCH_WORK="${PEERBENCH_WORK:-/var/tmp/tolvane-bench}" "$kit/setup.sh" >/dev/null
fi
export PEERBENCH_WORK="${PEERBENCH_WORK:-/var/tmp/tolvane-bench}"
export PEERBENCH_RUNS="${PEERBENCH_RUNS:-3}"

# The programs run as an unprivileged user, who may not reach the checkout.
bin="$(mktemp -d /var/tmp/tolvane-bench-bin.XXXXXX)"
trap 'rm -rf "$bin"' EXIT
tolvane="${TOLVANE_BENCH_BINARY:-$root/build/tolvane}"
cp "$tolvane" "$bin/tolvane"
# The page's extension, found beside the program as in the build tree.
if [ -d "$(dirname "$tolvane")/web-extensions" ]; then cp -r "$(dirname "$tolvane")/web-extensions" "$bin/"; fi
cp "$root/build/bench/minimal_webview" "$bin/minimal_webview"
mkdir -p "$bin/warm-tolvane" "$bin/warm-minimal"
chmod -R a+rwX "$bin"
chmod 755 "$bin"

results="$bin/results"
mkdir -p "$results"
# run LABEL "COMMAND" METRICS... [-- ENV...]: one peerbench call, its summary kept.
run() {
  local label=$1 command=$2
  shift 2
  PEERBENCH_LABEL="$label" "$kit/run.sh" "$command" "$@" 2>/dev/null | grep -v '^#' >"$results/$label" || true
}
# figure LABEL NAME: the median of one line of a summary (empty when missing).
figure() { awk -v n="$2:" '$1 == n { print $2 }' "$results/$1" 2>/dev/null; }
row() { # title ours ref refname goal
  local title=$1 ours=$2 ref=$3 refname=$4 goal=$5 unit=${6:-s} ratio=-
  if [[ $ours =~ ^[0-9.]+$ && $ref =~ ^[0-9.]+$ ]]; then ratio=$(awk -v a="$ours" -v b="$ref" 'BEGIN { printf "%.2f", a / b }'); fi
  printf '%s: %s %s | %s: %s %s | ratio %s (goal %s)\n' "$title" "${ours:-n/a}" "$unit" "$refname" "${ref:-n/a}" "$unit" "$ratio" "$goal"
}

minimal="$bin/minimal_webview --stay"
rows="${SCREEN_ROWS:-all}"

# Many files: Python sources the unprivileged user can read, named on the
# command line (the kit splits it on spaces, and adds its own file last),
# and a session of 30 of them on record in a data folder of its own.
many_rows() {
  mkdir -p "$bin/many" "$bin/session-data/com.tolvane.app"
  node --input-type=module -e "
    import { writeFileSync } from 'node:fs';
    import { pythonSource } from '$root/bench/python-source.mjs';
    for (let i = 0; i < 49; i++) {
      const name = 'module_' + String(i).padStart(2, '0') + '.py';
      writeFileSync('$bin/many/' + name, pythonSource(name, 100 * 1024));
    }
    const files = Array.from({ length: 30 }, (_, i) => ({
      path: '$bin/many/module_' + String(i).padStart(2, '0') + '.py', anchor: 0, head: 0, top: 1 }));
    writeFileSync('$bin/session-data/com.tolvane.app/prefs.json',
      JSON.stringify({ session: { files, active: 29, mode: 'source' } }, null, 2));
  "
  chmod -R a+rwX "$bin/many" "$bin/session-data"
  local list
  list=$(printf "$bin/many/%s " $(ls "$bin/many"))
  run tolvane-many "$bin/tolvane $list" open_1mb mem
  run mousepad-many "mousepad $list" open_1mb mem
  # Each start writes the same record back, so every run restores the same 30.
  PEERBENCH_ENV="XDG_DATA_HOME=$bin/session-data" run tolvane-session "$bin/tolvane" startup
  run tolvane-one "$bin/tolvane" open_1mb
  row "50 files at once, the last one's text visible" "$(figure tolvane-many open_1mb)" "$(figure mousepad-many open_1mb)" "mousepad" "<= 1.5"
  row "PSS with 50 files open" "$(figure tolvane-many mem_pss)" "$(figure mousepad-many mem_pss)" "mousepad" "<= 250 MiB" MiB
  row "start with a session of 30 files" "$(figure tolvane-session startup)" "$(figure tolvane-one open_1mb)" "start with one file" "<= 1.2"
}
if [ "$rows" = many ]; then
  many_rows
  exit 0
fi
if [ "$rows" != open ]; then
  run minimal-first "$minimal" startup
  run tolvane-first "$bin/tolvane" startup
  PEERBENCH_ENV="XDG_CACHE_HOME=$bin/warm-minimal" run minimal-warm "$minimal" startup
  PEERBENCH_ENV="XDG_CACHE_HOME=$bin/warm-tolvane" run tolvane-warm "$bin/tolvane" startup
fi
if [ "$rows" = all ]; then
  PEERBENCH_REQUIRE_TITLE=0 PEERBENCH_MIN_DIFF=0 run minimal-mem "$minimal" mem
fi
if [ "$rows" != start ]; then
  run tolvane-open "$bin/tolvane" open_1mb open_50mb mem
  run mousepad-open mousepad open_50mb
fi

# A large file shows its first screen while the rest is taken in: that
# screen is the first frame that names the file and shows its text.
open_rows() {
  row "open 50 MB, first screen of text visible" "$(figure tolvane-open open_50mb_first)" "$(figure mousepad-open open_50mb_first)" "mousepad first paint" "<= 0.5"
  row "open 50 MB, all text visible" "$(figure tolvane-open open_50mb)" "$(figure mousepad-open open_50mb_first)" "mousepad first paint" "<= 1.0"
  row "open 50 MB, settled" "$(figure tolvane-open open_50mb_settled)" "$(figure mousepad-open open_50mb_settled)" "mousepad settled" "<= 0.2"
}
if [ "$rows" = open ]; then
  row "open 1 MB, text visible" "$(figure tolvane-open open_1mb)" "" "minimal web view start" "<= 1.3"
  open_rows
  row "PSS, 1 MB file open" "$(figure tolvane-open mem_pss)" "" "minimal web view" "<= 1.2" MiB
  exit 0
fi

row "start, warm caches" "$(figure tolvane-warm startup)" "$(figure minimal-warm startup)" "minimal web view" "<= 1.05"
row "start, first ever" "$(figure tolvane-first startup)" "$(figure minimal-first startup)" "minimal web view" "<= 1.15"
[ "$rows" = start ] && exit 0
row "open 1 MB, text visible" "$(figure tolvane-open open_1mb)" "$(figure minimal-first startup)" "minimal web view start" "<= 1.3"
open_rows
row "PSS, 1 MB file open" "$(figure tolvane-open mem_pss)" "$(figure minimal-mem mem_pss)" "minimal web view" "<= 1.2" MiB
many_rows
