#!/usr/bin/env bash
# Installs what is missing, builds Rampolo and runs every test through ctest:
# first the core and CLI tests under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer, then each fuzz target for a minute on its corpus, then
# the whole suite (core, CLI, desktop program offscreen) on the Release build,
# then the Windows build (the core, rampolo-cli, the desktop program and its
# installer; Qt for Windows built once per machine and kept) under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAMPOLO_SANITIZE=ON \
  -DRAMPOLO_UI=OFF -DRAMPOLO_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2

echo "== fuzzing, 60 s per target"
fuzz/run.sh "${RAMPOLO_FUZZ_SECONDS:-60}"

echo "== release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j2

echo "== Windows: the core, rampolo-cli, the desktop program and its installer built with mingw-w64, tested under Wine"
scripts/windows-check.sh build
