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

# Batches of runs, each batch timed as a whole (a clock read per run would
# cost as much as the runs), the two tools alternating batch by batch.
now() { date +%s%N; }
rampolo=0 argyll=0 floor=0
rounds=5 per=$(( (n + 4) / 5 ))
n=$((rounds * per))
for ((r = 0; r < rounds; r++)); do
  t0=$(now)
  for ((i = 0; i < per; i++)); do "$cli" verify "$work/warm.icc" --output DUMMY0 >/dev/null; done
  t1=$(now)
  for ((i = 0; i < per; i++)); do dispwin -d 1 -V "$work/warm.icc" >/dev/null 2>&1; done
  t2=$(now)
  for ((i = 0; i < per; i++)); do /bin/true; done
  t3=$(now)
  rampolo=$((rampolo + t1 - t0)); argyll=$((argyll + t2 - t1)); floor=$((floor + t3 - t2))
done
awk -v n="$n" -v r="$rampolo" -v a="$argyll" -v f="$floor" 'BEGIN {
  printf "rampolo-cli verify: %.2f ms per run\n", r / n / 1e6
  printf "dispwin -V:         %.2f ms per run\n", a / n / 1e6
  printf "speed-up: %.1fx (starting /bin/true: %.2f ms per run)\n", a / r, f / n / 1e6
}'
if [ -x "$build/ui_fill_bench" ]; then
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$build/ui_fill_bench" --benchmark_filter=VideoCardRefresh \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median" |
    awk '{ printf "Video Card window refresh: %s %s CPU, every 2 s = %.3f %% of one core\n", $4, $5, ($5 == "us" ? $4 / 1e6 : $5 == "ms" ? $4 / 1e3 : $4 / 1e9) / 2 * 100 }'
fi
