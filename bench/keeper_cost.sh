#!/usr/bin/env bash
# What `rampolo-cli keep` costs and how fast it acts, on a real X server
# (Xorg with the dummy driver, started here, two outputs with monitors):
# - CPU and memory over SECONDS (default 600) at the default 2 s interval,
#   then as long again with Rampolo's night light at 3400 K (after its fade);
# - memory flat over 100,000 checks (a run at a 1 ms interval);
# - how long after another program overwrites a ramp it is back (N times);
# - how long after a hotplug (an output switched off and on) it is back.
# Usage: bench/keeper_cost.sh [SECONDS] [N]   (RAMPOLO_BUILD=folder for another build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600} n=${2:-20} build=${RAMPOLO_BUILD:-build}
cli=$build/rampolo-cli set_edid=$build/set_edid
[ -x "$cli" ] && [ -x "$set_edid" ] || { echo "build first (./test.sh)" >&2; exit 1; }
# The keeper tests' session: the server, the profiles, the monitors.
. tests/display/x11_session_fixture.sh
keeper_session
"$cli" assign "$work/warm.icc" --output DUMMY0 >/dev/null
"$cli" assign "$work/cool.icc" --output DUMMY1 >/dev/null

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
kib() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/status"; }
now() { date +%s%N; }

# Cost at the default interval.
"$cli" keep 2>"$work/keep.log" &
keeper=$!
until loaded 1 "$work/warm.icc" && loaded 2 "$work/cool.icc"; do sleep 0.1; done
c0=$(cpu "$keeper") t0=$(now)
sleep "$seconds"
c1=$(cpu "$keeper") t1=$(now)
awk -v c="$((c1 - c0))" -v hz="$ticks" -v t="$((t1 - t0))" -v rss="$(kib "$keeper" VmRSS)" -v hwm="$(kib "$keeper" VmHWM)" 'BEGIN {
  printf "keep, 2 outputs, 2 s interval, %.0f s: %.4f %% of one core; memory %.1f MiB now, %.1f MiB at most\n",
    t / 1e9, c / hz / (t / 1e9) * 100, rss / 1024, hwm / 1024 }'

# The same with Rampolo's night light on: the settings read at every check,
# the ramp compared with the warmed calibration.
"$cli" night 3400 >/dev/null
until grep -qF "the calibration with Rampolo's night light at 3400 K" "$work/keep.log"; do sleep 0.5; done
c0=$(cpu "$keeper") t0=$(now)
sleep "$seconds"
c1=$(cpu "$keeper") t1=$(now)
awk -v c="$((c1 - c0))" -v hz="$ticks" -v t="$((t1 - t0))" -v rss="$(kib "$keeper" VmRSS)" 'BEGIN {
  printf "keep with the night light at 3400 K, %.0f s: %.4f %% of one core; memory %.1f MiB now\n",
    t / 1e9, c / hz / (t / 1e9) * 100, rss / 1024 }'
"$cli" night off >/dev/null
until ! grep -q 3400 "$XDG_RUNTIME_DIR/rampolo-night-light.json"; do sleep 0.5; done
sleep 61 # the fade's restores are no other program's

# A ramp overwritten: from dispwin -c to the calibration read back. Five
# within a minute at most: a sixth would be a program the keeper stops
# fighting for a minute.
n=$((n < 5 ? n : 5))
worst=0 sum=0
for ((i = 0; i < n; i++)); do
  sleep 0.$((RANDOM % 10))
  dispwin -d 1 -c >/dev/null 2>&1
  s=$(now)
  until "$cli" verify "$work/warm.icc" --output DUMMY0 >/dev/null 2>&1; do sleep 0.01; done
  d=$(( ($(now) - s) / 1000000 ))
  sum=$((sum + d)); ((d > worst)) && worst=$d
done
echo "ramp overwritten, back after: mean $((sum / n)) ms, at most $worst ms ($n times; the interval is 2000 ms)"

# A hotplug: the output switched off and on with a linear ramp (after a
# minute, so that the restores above do not count against it).
sleep 61
worst=0 sum=0
for ((i = 0; i < 3; i++)); do
  xrandr --output DUMMY1 --off
  sleep 1
  xrandr --output DUMMY1 --auto --right-of DUMMY0
  s=$(now)
  "$cli" reset --output DUMMY1 >/dev/null
  until "$cli" verify "$work/cool.icc" --output DUMMY1 >/dev/null 2>&1; do sleep 0.01; done
  d=$(( ($(now) - s) / 1000000 ))
  sum=$((sum + d)); ((d > worst)) && worst=$d
done
echo "hotplug, back after: mean $((sum / 3)) ms, at most $worst ms (3 times)"
stop_keeper

# Memory over 100,000 checks: a 1 ms interval, read at 10,000 and at 100,000.
"$cli" keep --interval 0.001 2>/dev/null &
keeper=$!
until loaded 1 "$work/warm.icc"; do sleep 0.1; done
c0=$(cpu "$keeper")
sleep 10
r10=$(kib "$keeper" VmRSS)
sleep 90
r100=$(kib "$keeper" VmRSS) c1=$(cpu "$keeper")
echo "memory at a 1 ms interval: $((r10)) KiB after ~10,000 checks, $((r100)) KiB after ~100,000 (CPU $(awk -v c="$((c1 - c0))" -v hz="$ticks" 'BEGIN { printf "%.1f", c / hz }') s)"
