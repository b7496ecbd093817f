#!/usr/bin/env bash
# The desktop program's start-up under Wine against an empty Qt dialog built
# the same way: the time from starting each until its window is shown on the
# X server, alternating runs, on an Xvfb of its own and the Windows check's
# Wine prefix (run scripts/windows-check.sh first). Also rampolo.exe's size.
# Usage: bench/windows_startup.sh [RUNS] (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
out=$PWD/build-windows
for f in rampolo.exe empty_dialog.exe; do
  [ -f "$out/$f" ] || { echo "$out/$f is missing: run scripts/windows-check.sh" >&2; exit 1; }
done
source tests/desktop/servers.sh
work=$(mktemp -d)
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
start_xvfb "$work" -screen 0 1280x1024x24 >/dev/null
xvfb=$server_pid
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
wineserver -k 2>/dev/null || true
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null

# shown PROGRAM TITLE: milliseconds from its start until a window titled
# TITLE... is visible; the program is then stopped by its process id.
shown() {
  local begin end pid
  begin=$(date +%s%N)
  wine "$1" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "^$2" >/dev/null 2>&1; do sleep 0.01; done
  end=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((end - begin) / 1000000))
}
shown "$out/empty_dialog.exe" "Empty dialog" >/dev/null # Wine's first start warms its caches
program=() floor=()
for _ in $(seq "$runs"); do
  floor+=("$(shown "$out/empty_dialog.exe" "Empty dialog")")
  program+=("$(shown "$out/rampolo.exe" "Rampolo - Extract")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
p=$(median "${program[@]}") f=$(median "${floor[@]}")
echo "rampolo.exe: $(stat -c %s "$out/rampolo.exe") bytes; empty_dialog.exe: $(stat -c %s "$out/empty_dialog.exe") bytes"
echo "first window under Wine, median of $runs: rampolo.exe $p ms, empty dialog $f ms, ratio $(awk -v p="$p" -v f="$f" 'BEGIN {printf "%.2f", p / f}')"
