#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for SECONDS on its corpus. Usage: fuzz/run.sh SECONDS [TARGET...]
# Corpora grow in fuzz/out/corpus-<target>; crashes land in fuzz/out/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load_fuzzer element_fuzzer cal_fuzzer mhc2_fuzzer)

build=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" >"$build.log" 2>&1; then
  cat "$build.log" >&2
  echo "fuzz build failed" >&2
  exit 1
fi
mkdir -p fuzz/out
"$build/make_seeds" fuzz/out/seeds-load_fuzzer fuzz/out/seeds-element_fuzzer fuzz/out/seeds-cal_fuzzer \
  fuzz/out/seeds-mhc2_fuzzer
# Calibration files as Argyll writes them, where Argyll is installed.
if command -v synthcal >/dev/null; then
  for made in "256 1.2,1.0,0.8" "1024 2.0,1.5,1.1" "2 1,1,1" "17 0.5,3,1"; do
    set -- $made
    synthcal -t d -r "$1" -p "$2" "fuzz/out/seeds-cal_fuzzer/synthcal-$1" >/dev/null 2>&1 || true
  done
fi
# The real profiles beside the project join the load seeds where present.
for f in ../shared/profiles/*/*.ic? res/samples/*.icc; do
  [ -f "$f" ] && cp "$f" fuzz/out/seeds-load_fuzzer/ 2>/dev/null || true
done
# And the real profiles with an MHC2 element join its seeds.
for f in tests/core/mhc2_profiles/*.icm ../shared/mhc2-profiles/*/*.ic?; do
  [ -f "$f" ] && cp "$f" fuzz/out/seeds-mhc2_fuzzer/ 2>/dev/null || true
done

status=0
for t in "${targets[@]}"; do
  corpus=fuzz/out/corpus-$t
  mkdir -p "$corpus"
  echo "== $t: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/$t" "$corpus" "fuzz/out/seeds-$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=fuzz/out/ -print_final_stats=1 2>fuzz/out/$t.log; then
    status=1
    tail -40 fuzz/out/$t.log
  fi
  grep -E "stat::number_of_executed_units|Done [0-9]+ runs" fuzz/out/$t.log | tail -2 || true
done
exit $status
