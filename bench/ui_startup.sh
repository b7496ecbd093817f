#!/usr/bin/env bash
# Start-up to first paint and peak memory of the real dialog against an empty
# QDialog, alternating runs. Usage: bench/ui_startup.sh [RUNS]
# Uses the current display, or the offscreen platform when there is none.
# RAMPOLO_BUILD=folder measures another build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
bin=${RAMPOLO_BUILD:-build}/ui_startup
[ -x "$bin" ] || { echo "build first (./test.sh or ./run.sh)" >&2; exit 1; }
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp)
for ((i = 0; i < runs; i++)); do "$bin" floor >>"$out"; "$bin" dialog >>"$out"; done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { grep "^$1 " "$out" | sed "s/.*$2=\([0-9]*\).*/\1/" | median; }
ft=$(field floor first_paint_us); dt=$(field dialog first_paint_us)
fm=$(field floor peak_rss_kb); dm=$(field dialog peak_rss_kb)
awk -v runs="$runs" -v ft="$ft" -v dt="$dt" -v fm="$fm" -v dm="$dm" -v qpa="${QT_QPA_PLATFORM:-default}" 'BEGIN {
  printf "runs: %d each (platform %s)\n", runs, qpa
  printf "start-up to first paint, median: floor %.1f ms, dialog %.1f ms, ratio %.2f\n", ft / 1000, dt / 1000, dt / ft
  printf "peak memory, median: floor %.1f MiB, dialog %.1f MiB, ratio %.2f\n", fm / 1024, dm / 1024, dm / fm
}'
rm -f "$out"
