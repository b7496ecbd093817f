#!/usr/bin/env bash
# rampolo-cli verify against Argyll's dispwin -V on the same output of a real
# X server (Xorg with the dummy driver, started here), N runs each,
# alternating; then the cost of the Video Card window's 2-second refresh.
# Usage: bench/verify_vs_dispwin.sh [N]   (RAMPOLO_BUILD=folder for another build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-50} build=${RAMPOLO_BUILD:-build}
cli=$build/rampolo-cli
[ -x "$cli" ] || { echo "build first (./test.sh)" >&2; exit 1; }
. tests/display/x11_session_fixture.sh
on_own_server
argyll_profile "$work" warm 1.2,1.0,0.8
"$cli" apply "$work/warm.icc" --output DUMMY0 >/dev/null

# The three commands in turn, N times, each run timed alone, the median
# taken; the children started with posix_spawn (bench/run_times.cpp), not a
# shell's fork, whose cost on a virtual machine can exceed the tools'.
times=$("$build/run_times" "$n" \
  -- rampolo "$cli" verify "$work/warm.icc" --output DUMMY0 \
  -- argyll dispwin -d 1 -V "$work/warm.icc" \
  -- floor /bin/true)
awk -v n="$n" '{ m[$1] = $2; lo[$1] = $3; hi[$1] = $4 } END {
  printf "rampolo-cli verify: %.2f ms per run (quartiles %.2f to %.2f)\n", m["rampolo"], lo["rampolo"], hi["rampolo"]
  printf "dispwin -V:         %.2f ms per run (quartiles %.2f to %.2f)\n", m["argyll"], lo["argyll"], hi["argyll"]
  printf "speed-up: %.1fx (starting /bin/true: %.2f ms per run; medians of %d runs each, in turn)\n", m["argyll"] / m["rampolo"], m["floor"], n
}' <<<"$times"
if [ -x "$build/ui_fill_bench" ]; then
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$build/ui_fill_bench" --benchmark_filter=VideoCardRefresh \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median" |
    awk '{ printf "Video Card window refresh: %s %s CPU, every 2 s = %.3f %% of one core\n", $4, $5, ($5 == "us" ? $4 / 1e6 : $5 == "ms" ? $4 / 1e3 : $4 / 1e9) / 2 * 100 }'
fi
